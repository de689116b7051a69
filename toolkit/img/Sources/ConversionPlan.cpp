/*
 * Builds a conversion plan for a pair of pixel types and carries it out row by row. MakePlan
 * decides whether a pair is reachable. It records the source's layout, depth and normalization,
 * the destination layout, the kind of work, and whether samples pass through 16 bits. RunPlan
 * first offers the job to RunWithOpenCv and otherwise runs the row loop for the plan's kind. Each
 * loop reads source rows through RowSource, which weaves an interlaced source, and hands each
 * finished row to RowFinish for the optional filter; the Bayer loops keep only three decoded
 * mosaic rows in MosaicRows.
 */
#include "ConversionPlan.h"

#include <cstring>
#include <vector>

#include "BayerRows.h"
#include "KvConversionFlags.h"
#include "OpenCvPaths.h"
#include "RowFilter.h"

namespace KvImgDetail {
namespace {

using L = KvPixelLayout;

bool IsColour8(L layout) {
    return layout == L::Rgb8 || layout == L::Bgr8 || layout == L::Rgba8 || layout == L::Bgra8;
}

bool IsMonoLayout(L layout) {
    return layout == L::Mono8 || layout == L::Mono16 || layout == L::MonoBitStream ||
           layout == L::MonoPair10 || layout == L::MonoPair12;
}

// Source row of frame row y: an interlaced frame keeps the first field's rows
// first, then the second field's.
struct RowSource {
    const FrameJob& job;
    bool interlaced;

    const uint8_t* operator()(uint32_t y) const {
        uint32_t stored = y;
        if (interlaced) {
            // (height + 1) / 2 is the first field's row count. For example, at height 5 frame rows
            // 0, 2 and 4 are stored rows 0, 1 and 2, and frame rows 1 and 3 are stored rows 3 and
            // 4.
            stored = (y % 2 == 0) ? y / 2 : (job.height + 1) / 2 + y / 2;
        }
        return job.source + size_t(stored) * job.sourceStride;
    }
};

// Applies the optional filter to each finished destination row.
struct RowFinish {
    std::optional<RowFilter> filter;

    RowFinish(const FrameJob& job, L destination) {
        // No filter is kept when the job has none or when RowFilter does not support the
        // destination layout; rows are then left exactly as written.
        if (job.filter != nullptr && RowFilter::Supports(destination)) {
            filter.emplace(*job.filter, destination);
        }
    }
    void operator()(uint8_t* row, uint32_t width) const {
        if (filter) {
            filter->Apply(row, width);
        }
    }
};

uint8_t* DestinationRow(const FrameJob& job, uint32_t y) {
    return job.destination + size_t(y) * job.destinationStride;
}

void RunCopy(const ConversionPlan& plan, const FrameJob& job) {
    const RowSource rows{job, plan.interlaced};
    const RowFinish finish(job, plan.destination);
    for (uint32_t y = 0; y < job.height; ++y) {
        uint8_t* out = DestinationRow(job, y);
        // Copies sourceRowSize bytes per row, so both row sizes must match; for an interlaced
        // source only the row order changes.
        std::memcpy(out, rows(y), job.sourceRowSize);
        finish(out, job.width);
    }
}

void RunGray(const ConversionPlan& plan, const FrameJob& job) {
    const RowSource rows{job, plan.interlaced};
    const RowFinish finish(job, plan.destination);
    const uint32_t w = job.width;
    // Wide plans decode each row to 16-bit samples and write them with the source depth, passing
    // plan.top on to WriteGrayTo16.
    if (plan.wide) {
        std::vector<uint16_t> samples(w);
        for (uint32_t y = 0; y < job.height; ++y) {
            uint8_t* out = DestinationRow(job, y);
            DecodeMono16(plan.source, rows(y), w, samples.data());
            WriteGrayTo16(plan.destination, samples.data(), w, plan.source.depth, plan.top, out);
            finish(out, w);
        }
        return;
    }
    // A Mono8 destination row takes the decoded samples itself, in one pass.
    const bool direct = plan.destination == L::Mono8;
    std::vector<uint8_t> scratch(direct ? 0 : w);
    for (uint32_t y = 0; y < job.height; ++y) {
        uint8_t* out = DestinationRow(job, y);
        // DecodeMono8 may return a row other than the buffer it was given. Only then is the row
        // written through WriteGrayTo8, so a Mono8 destination decoded in place takes a single
        // pass.
        const uint8_t* gray = DecodeMono8(plan.source, rows(y), w, direct ? out : scratch.data());
        if (gray != out) {
            WriteGrayTo8(plan.destination, gray, w, out);
        }
        finish(out, w);
    }
}

// The three decoded mosaic rows around a frame row, each decoded once.
template <typename T, typename Decode>
class MosaicRows {
public:
    MosaicRows(uint32_t width, uint32_t height, Decode decode)
        : m_nHeight(height), m_Decode(decode) {
        // Every slot holds one full row of samples, allocated once for the whole frame.
        for (auto& slot : m_Slots) {
            slot.samples.resize(width);
        }
    }

    // Rows y-1, y, y+1 with the edges mirrored (height >= 2).
    void Around(uint32_t y, const T*& above, const T*& row, const T*& below) {
        // Row 0's above and the last row's below are mirrored onto row 1 and row height - 2. At
        // height 1 this would read outside the frame, so Convert refuses such frames for
        // interpolation.
        above = Get(y == 0 ? 1 : y - 1);
        row = Get(y);
        below = Get(y + 1 == m_nHeight ? y - 1 : y + 1);
    }

private:
    struct Slot {
        // -1 matches no row, so every slot is decoded on its first use.
        int64_t row = -1;
        const T* data = nullptr;
        std::vector<T> samples;
    };

    const T* Get(uint32_t y) {
        // Rows y - 1, y and y + 1 fall in three different slots, so a row in use is never
        // overwritten. As y moves down by one, only the new lower row is decoded.
        Slot& slot = m_Slots[y % 3];
        if (slot.row != y) {
            // The decoder's returned pointer is kept, and it need not be slot.samples.
            slot.data = m_Decode(y, slot.samples.data());
            slot.row = y;
        }
        return slot.data;
    }

    uint32_t m_nHeight;
    Decode m_Decode;
    Slot m_Slots[3];
};

// Deeper or packed samples are reduced to their top eight bits one row at a
// time, each row once, into three rows that stay in the cache: a whole reduced
// frame would go out to memory and back before it is interpolated.
void RunBayer8(const ConversionPlan& plan, const FrameJob& job) {
    const RowSource rows{job, plan.interlaced};
    const RowFinish finish(job, plan.destination);
    const BayerKernels<uint8_t> kernels =
        SelectBayer8(job.flags & KvConversion::BAYER_MASK, plan.destination);
    const uint32_t w = job.width;
    auto decode = [&](uint32_t y, uint8_t* scratch) {
        return DecodeMono8(plan.source, rows(y), w, scratch);
    };
    MosaicRows<uint8_t, decltype(decode)> mosaic(w, job.height, decode);
    for (uint32_t y = 0; y < job.height; ++y) {
        const uint8_t *above, *row, *below;
        mosaic.Around(y, above, row, below);
        uint8_t* out = DestinationRow(job, y);
        (y % 2 == 0 ? kernels.evenRow : kernels.oddRow)(above, row, below, w, out);
        finish(out, w);
    }
}

void RunBayer16(const ConversionPlan& plan, const FrameJob& job) {
    const RowSource rows{job, plan.interlaced};
    const RowFinish finish(job, plan.destination);
    const BayerKernels<uint16_t> kernels = SelectBayer16(job.flags & KvConversion::BAYER_MASK);
    const uint32_t w = job.width;
    // Samples reach the destination's full range before they are interpolated.
    const uint32_t shift = 16 - plan.source.depth;
    auto decode = [&](uint32_t y, uint16_t* samples) -> const uint16_t* {
        DecodeMono16(plan.source, rows(y), w, samples);
        for (uint32_t x = 0; x < w; ++x) {
            samples[x] = uint16_t(samples[x] << shift);
        }
        return samples;
    };
    MosaicRows<uint16_t, decltype(decode)> mosaic(w, job.height, decode);
    // The kernels write into an aligned uint16_t row, which memcpy then moves into the
    // destination, so the destination row needs no 2-byte alignment. The w * 3 samples are w * 6
    // bytes.
    std::vector<uint16_t> rgb(size_t(w) * 3);
    for (uint32_t y = 0; y < job.height; ++y) {
        const uint16_t *above, *row, *below;
        mosaic.Around(y, above, row, below);
        (y % 2 == 0 ? kernels.evenRow : kernels.oddRow)(above, row, below, w, rgb.data());
        uint8_t* out = DestinationRow(job, y);
        std::memcpy(out, rgb.data(), rgb.size() * 2);
        finish(out, w);
    }
}

void RunRgb(const ConversionPlan& plan, const FrameJob& job) {
    const RowSource rows{job, plan.interlaced};
    const RowFinish finish(job, plan.destination);
    const uint32_t w = job.width;
    if (plan.wide) {
        std::vector<uint16_t> samples(size_t(w) * 3);
        for (uint32_t y = 0; y < job.height; ++y) {
            uint8_t* out = DestinationRow(job, y);
            DecodeRgb16(plan.source, rows(y), w, samples.data());
            WriteRgbTo16(samples.data(), w, plan.source.depth, out);
            finish(out, w);
        }
        return;
    }
    std::vector<uint8_t> scratch(size_t(w) * 3);
    for (uint32_t y = 0; y < job.height; ++y) {
        uint8_t* out = DestinationRow(job, y);
        // A source already in the destination layout is copied row by row, without decoding.
        if (plan.source.layout == plan.destination) {
            std::memcpy(out, rows(y), job.sourceRowSize);
        } else {
            WriteRgbTo8(plan.destination, DecodeRgb8(plan.source, rows(y), w, scratch.data()), w,
                        out);
        }
        finish(out, w);
    }
}

void RunYuv(const ConversionPlan& plan, const FrameJob& job) {
    const RowSource rows{job, plan.interlaced};
    const RowFinish finish(job, plan.destination);
    const uint32_t w = job.width;
    std::vector<uint8_t> rgb(size_t(w) * 3);
    for (uint32_t y = 0; y < job.height; ++y) {
        uint8_t* out = DestinationRow(job, y);
        // Mono8 takes only the luma, and Rgb8 is decoded straight into the destination. Other
        // layouts go through an RGB row in rgb and are then rewritten.
        if (plan.destination == L::Mono8) {
            DecodeYuvLuma8(plan.source, rows(y), w, out);
        } else if (plan.destination == L::Rgb8) {
            DecodeYuvRgb8(plan.source, rows(y), w, out);
        } else {
            DecodeYuvRgb8(plan.source, rows(y), w, rgb.data());
            WriteRgbTo8(plan.destination, rgb.data(), w, out);
        }
        finish(out, w);
    }
}

}  // namespace

bool Interpolates(const ConversionPlan& plan, uint32_t flags) {
    // Only a Bayer plan with the INTERPOLATE flag and a non-grey destination demosaics. Otherwise
    // RunPlan copies the mosaic samples as grey values.
    return plan.kind == ConversionPlan::Kind::Bayer && (flags & KvConversion::INTERPOLATE) &&
           plan.destination != L::Mono8 && plan.destination != L::Mono16;
}

std::optional<ConversionPlan> MakePlan(const KvPixelType& s, const KvPixelType& d) {
    if (!s.IsValid() || !d.IsValid()) {
        return std::nullopt;
    }
    ConversionPlan plan{};
    plan.source = {s.GetLayout(), s.GetBitDepth(), s.IsNormalized()};
    plan.destination = d.GetLayout();
    // This is checked before the interlaced and planar refusals, so identical types, even
    // interlaced or planar ones, get a plain copy with interlaced left false.
    if (s.GetID() == d.GetID()) {
        plan.kind = ConversionPlan::Kind::Copy;  // an interlaced frame stays as it is
        return plan;
    }
    // Past this point, an interlaced destination or a planar source has no path.
    if (d.IsInterlaced() || s.IsPlanar()) {
        return std::nullopt;
    }
    plan.interlaced = s.IsInterlaced();

    // A source whose id, with the interlaced bit cleared, equals the destination is copied with
    // RowSource weaving the fields.
    const uint64_t sourceID = s.GetID() & ~KvPixelID::INTERLACED;
    if (sourceID == d.GetID()) {
        plan.kind = ConversionPlan::Kind::Copy;
        return plan;
    }

    using K = ConversionPlan::Kind;
    // YUV is tested before Bayer and Bayer before colour; whatever remains is grey.
    const K kind = s.IsYUV() ? K::Yuv : s.IsBayer() ? K::Bayer : s.IsColor() ? K::Rgb : K::Gray;
    plan.kind = kind;

    const bool gray8 = d.GetID() == KvPixelID::GRAY8;
    // Grayscale 8 and the four 8-bit colour layouts are reached from every kind.
    if (gray8 || IsColour8(d.GetLayout())) {
        return plan;
    }
    if (d.GetID() == KvPixelID::RGB48) {
        // RGB 48 is refused for YUV sources and for sources of 8 bits or fewer.
        if (kind == K::Yuv || s.GetBitDepth() <= 8) {
            return std::nullopt;
        }
        plan.wide = true;
        plan.top = true;
        return plan;
    }
    // Unpacking and normalizing within a family and depth.
    const bool sameFamily = (s.IsBayer() && d.IsBayer()) || (!s.IsColor() && !d.IsColor());
    // For example, a packed 12-bit grey source going to a 12-bit grey type in 16-bit words gives a
    // Gray plan through 16 bits, with top following the destination's normalization.
    if (d.GetLayout() == L::Mono16 && sameFamily && IsMonoLayout(s.GetLayout()) &&
        s.GetBitDepth() == d.GetBitDepth() && s.GetBitDepth() > 8) {
        plan.kind = K::Gray;  // a mosaic is repacked sample by sample
        plan.wide = true;
        plan.top = d.IsNormalized();
        return plan;
    }
    return std::nullopt;
}

void RunPlan(const ConversionPlan& plan, const FrameJob& job) {
    // When RunWithOpenCv reports that it handled the job, the row loops are skipped.
    if (RunWithOpenCv(plan, job)) {
        return;
    }
    switch (plan.kind) {
        case ConversionPlan::Kind::Copy:
            RunCopy(plan, job);
            break;
        case ConversionPlan::Kind::Gray:
            RunGray(plan, job);
            break;
        case ConversionPlan::Kind::Bayer:
            // A Bayer plan that does not interpolate is copied as grey samples. An interpolating
            // one goes through the 16-bit kernels when plan.wide is set and through the 8-bit
            // kernels otherwise.
            if (!Interpolates(plan, job.flags)) {
                RunGray(plan, job);
            } else if (plan.wide) {
                RunBayer16(plan, job);
            } else {
                RunBayer8(plan, job);
            }
            break;
        case ConversionPlan::Kind::Rgb:
            RunRgb(plan, job);
            break;
        case ConversionPlan::Kind::Yuv:
            RunYuv(plan, job);
            break;
    }
}

}  // namespace KvImgDetail
