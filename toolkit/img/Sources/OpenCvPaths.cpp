/*
 * Tries to run a planned 8-bit conversion through OpenCV's cvtColor in the separately loaded
 * module. It returns false whenever OpenCV cannot or does not do the job, so the caller's own
 * kernels take over. RunWithOpenCv sorts the plan into Bayer demosaicing, grey replication or
 * channel reordering; each case maps to a cv::COLOR_ code, and -1 marks anything unmapped. After a
 * Bayer conversion the border pixels are recomputed with the own Bayer kernels, and any row filter
 * runs over the finished frame.
 */
#include "OpenCvPaths.h"

// OpenCV's headers for its codes and types only: the conversion itself runs in
// the module OpenCvColour loads.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BayerRows.h"
#include "KvConversionFlags.h"
#include "OpenCvColour.h"
#include "RowFilter.h"

namespace KvImgDetail {
namespace {

using L = KvPixelLayout;

int Channels(L layout) {
    // Four only for the two alpha layouts; every other layout counts as three.
    return (layout == L::Rgba8 || layout == L::Bgra8) ? 4 : 3;
}

// OpenCV names a mosaic by its first two pixels of rows 0 and 1, as we do.
int BayerCode(uint32_t pattern, L destination) {
    struct Codes {
        int rgb, bgr, rgba, bgra;
    };
    Codes c{};
    switch (pattern) {
        case KvConversion::BAYER_GRBG:
            c = {cv::COLOR_BayerGRBG2RGB, cv::COLOR_BayerGRBG2BGR, cv::COLOR_BayerGRBG2RGBA,
                 cv::COLOR_BayerGRBG2BGRA};
            break;
        case KvConversion::BAYER_GBRG:
            c = {cv::COLOR_BayerGBRG2RGB, cv::COLOR_BayerGBRG2BGR, cv::COLOR_BayerGBRG2RGBA,
                 cv::COLOR_BayerGBRG2BGRA};
            break;
        case KvConversion::BAYER_RGGB:
            c = {cv::COLOR_BayerRGGB2RGB, cv::COLOR_BayerRGGB2BGR, cv::COLOR_BayerRGGB2RGBA,
                 cv::COLOR_BayerRGGB2BGRA};
            break;
        case KvConversion::BAYER_BGGR:
            c = {cv::COLOR_BayerBGGR2RGB, cv::COLOR_BayerBGGR2BGR, cv::COLOR_BayerBGGR2RGBA,
                 cv::COLOR_BayerBGGR2BGRA};
            break;
        default:
            // -1 makes the caller skip OpenCV. Any destination other than 8-bit RGB, BGR, RGBA or
            // BGRA gets -1 too.
            return -1;
    }
    switch (destination) {
        case L::Rgb8:
            return c.rgb;
        case L::Bgr8:
            return c.bgr;
        case L::Rgba8:
            return c.rgba;
        case L::Bgra8:
            return c.bgra;
        default:
            return -1;
    }
}

int GrayCode(L destination) {
    switch (destination) {
        case L::Rgb8:
        case L::Bgr8:
            // Grey has equal channels, so one code serves RGB and BGR, and another serves RGBA and
            // BGRA.
            return cv::COLOR_GRAY2RGB;
        case L::Rgba8:
        case L::Bgra8:
            return cv::COLOR_GRAY2RGBA;
        default:
            return -1;
    }
}

// Reorders that keep every sample; a four-channel source is left to our
// kernels, which set alpha to 255 where OpenCV would copy it.
int ReorderCode(L source, L destination) {
    struct Pair {
        L from, to;
        int code;
    };
    static constexpr Pair kPairs[] = {
        {L::Rgb8, L::Bgr8, cv::COLOR_RGB2BGR},   {L::Bgr8, L::Rgb8, cv::COLOR_BGR2RGB},
        {L::Rgb8, L::Rgba8, cv::COLOR_RGB2RGBA}, {L::Rgb8, L::Bgra8, cv::COLOR_RGB2BGRA},
        {L::Bgr8, L::Bgra8, cv::COLOR_BGR2BGRA}, {L::Bgr8, L::Rgba8, cv::COLOR_BGR2RGBA},
        {L::Rgba8, L::Rgb8, cv::COLOR_RGBA2RGB}, {L::Rgba8, L::Bgr8, cv::COLOR_RGBA2BGR},
        {L::Bgra8, L::Bgr8, cv::COLOR_BGRA2BGR}, {L::Bgra8, L::Rgb8, cv::COLOR_BGRA2RGB},
    };
    for (const Pair& p : kPairs) {
        if (p.from == source && p.to == destination) {
            return p.code;
        }
    }
    // Same-layout pairs and four-to-four reorders have no entry, so they fall back to the own
    // kernels.
    return -1;
}

int CvType(L layout) {
    switch (layout) {
        case L::Mono8:
            return CV_8UC1;
        case L::Rgb8:
        case L::Bgr8:
            return CV_8UC3;
        default:
            // Every layout other than Mono8, Rgb8 and Bgr8 is passed as four channels.
            return CV_8UC4;
    }
}

bool Convert(const FrameJob& job, L source, L destination, int code) {
    KvCvtColorFunction* cvtColor = OpenCvColour();
    if (!cvtColor) {
        // With no module loaded, nothing is converted here and the caller does the work.
        return false;
    }
    const KvCvtColorJob cv{job.source,      job.sourceStride,      CvType(source),
                           job.destination, job.destinationStride, Channels(destination),
                           int(job.width),  int(job.height),       code};
    // A false from the module itself also falls back.
    return cvtColor(&cv);
}

// OpenCV copies the nearest inner pixels into the frame's border; ours are
// interpolated with mirrored neighbours, so the border is redone here.
void RedoBayerBorder(const FrameJob& job, L destination) {
    const BayerKernels<uint8_t> k = SelectBayer8(job.flags & KvConversion::BAYER_MASK, destination);
    const uint32_t h = job.height;
    auto row = [&](uint32_t y) { return job.source + size_t(y) * job.sourceStride; };
    auto out = [&](uint32_t y) { return job.destination + size_t(y) * job.destinationStride; };
    // Row 0 takes row 1 as both neighbours, mirroring across the top edge.
    k.evenRow(row(1), row(0), row(1), job.width, out(0));
    // Inner rows use the edge kernels that match their parity. The last row mirrors row h − 2:
    // with h = 4 it is row 3, which is odd and built from rows 2, 3, 2.
    for (uint32_t y = 1; y + 1 < h; ++y) {
        (y % 2 == 0 ? k.evenEdges : k.oddEdges)(row(y - 1), row(y), row(y + 1), job.width, out(y));
    }
    ((h - 1) % 2 == 0 ? k.evenRow : k.oddRow)(row(h - 2), row(h - 1), row(h - 2), job.width,
                                              out(h - 1));
}

}  // namespace

bool RunWithOpenCv(const ConversionPlan& plan, const FrameJob& job) {
    // With fewer than 3 rows or columns the mirrored border has nothing to borrow from. Sizes
    // above INT32_MAX cannot fit the int fields of KvCvtColorJob. Interlaced and wide plans always
    // go to the own kernels.
    if (plan.interlaced || plan.wide || job.width < 3 || job.height < 3 ||
        job.width > uint32_t(INT32_MAX) || job.height > uint32_t(INT32_MAX)) {
        return false;
    }
    const L source = plan.source.layout;
    const L destination = plan.destination;
    bool done = false;
    // Only 8-bit mosaics are demosaiced by OpenCV.
    if (plan.kind == ConversionPlan::Kind::Bayer && source == L::Mono8 &&
        Interpolates(plan, job.flags)) {
        const int code = BayerCode(job.flags & KvConversion::BAYER_MASK, destination);
        done = code >= 0 && Convert(job, source, destination, code);
        if (done) {
            // Runs only after a successful OpenCV pass, and overwrites its border.
            RedoBayerBorder(job, destination);
        }
    } else if ((plan.kind == ConversionPlan::Kind::Gray ||
                (plan.kind == ConversionPlan::Kind::Bayer && !Interpolates(plan, job.flags))) &&
               source == L::Mono8) {
        const int code = GrayCode(destination);
        done = code >= 0 && Convert(job, source, destination, code);
    } else if (plan.kind == ConversionPlan::Kind::Rgb) {
        const int code = ReorderCode(source, destination);
        done = code >= 0 && Convert(job, source, destination, code);
    }
    // Applied row by row to OpenCV's output, and only for destinations RowFilter supports.
    if (done && job.filter != nullptr && RowFilter::Supports(destination)) {
        const RowFilter filter(*job.filter, destination);
        for (uint32_t y = 0; y < job.height; ++y) {
            filter.Apply(job.destination + size_t(y) * job.destinationStride, job.width);
        }
    }
    // False whenever no OpenCV conversion succeeded.
    return done;
}

}  // namespace KvImgDetail
