/*
 * Checks a frame's buffers and flags against the converter's two pixel types, then runs the plan
 * it was built with. Convert derives row sizes from the width and fills in default strides. It
 * rejects short strides and buffers too small for the frame. When the plan interpolates a mosaic,
 * it also rejects a bad pattern or a frame under 2 x 2. A planar destination is first converted
 * into an interleaved buffer and then parted into its planes; on success the error info is cleared
 * and OK returned.
 */
#include "KvPixelConverter.h"

#include <bit>
#include <vector>

#include "ConversionPlan.h"
#include "KvConversionFlags.h"
#include "KvRGBFilter.h"
#include "KvString.h"

namespace {

// Whether a frame of `rows` rows of `rowSize` bytes, `stride` apart, fits in
// `size` bytes; computed without overflow.
bool FrameFits(size_t size, size_t rowSize, size_t stride, uint32_t rows) {
    // The last row starts (rows - 1) * stride bytes in and needs rowSize more. The test rearranges
    // (rows - 1) * stride + rowSize <= size so no multiplication can overflow. Size 100, row 30
    // and stride 32 fit 3 rows, since (100 - 30) / 32 = 2, but not 4. rows must be at least 1 and
    // stride non-zero.
    if (size < rowSize) {
        return false;
    }
    return size_t(rows - 1) <= (size - rowSize) / stride;
}

// Parts interleaved three-sample pixels into three planes, one per sample.
void SplitPlanes(const std::vector<uint8_t>& interleaved, uint8_t* planes) {
    // Each pixel's three one-byte samples go to the three planes in order; each plane holds one
    // byte per pixel of the frame.
    const size_t pixels = interleaved.size() / 3;
    uint8_t* first = planes;
    uint8_t* second = planes + pixels;
    uint8_t* third = planes + 2 * pixels;
    for (size_t i = 0; i < pixels; ++i) {
        first[i] = interleaved[3 * i];
        second[i] = interleaved[3 * i + 1];
        third[i] = interleaved[3 * i + 2];
    }
}

}  // namespace

KvPixelConverter::KvPixelConverter(const KvPixelType& source, const KvPixelType& destination,
                                   const KvImgDetail::ConversionPlan& plan)
    : m_Source(source),
      m_Destination(destination),
      m_pPlan(std::make_unique<KvImgDetail::ConversionPlan>(plan)) {}

// Defined here, where ConversionPlan is a complete type, as the std::unique_ptr deleter requires.
KvPixelConverter::~KvPixelConverter() = default;

KvResult KvPixelConverter::Convert(const void* source, size_t sourceSize, void* destination,
                                   size_t destinationSize, uint32_t width, uint32_t height,
                                   uint32_t flags, const KvRGBFilter* filter, size_t sourceStride,
                                   size_t destinationStride) {
    if (width == 0 || height == 0 || source == nullptr || destination == nullptr) {
        return KV_ERROR("A frame to convert needs pixels and two buffers",
                        KvCode::INVALID_ARGUMENT);
    }
    const size_t sourceRow = m_Source.GetRowSizeFor(width);
    const size_t destinationRow = m_Destination.GetRowSizeFor(width);
    // A zero stride means packed rows of exactly the row size.
    sourceStride = sourceStride ? sourceStride : sourceRow;
    destinationStride = destinationStride ? destinationStride : destinationRow;
    if (sourceStride < sourceRow || destinationStride < destinationRow) {
        return KV_ERROR(KvString::Format("Row stride %zu or %zu is shorter than a row of %u pixels",
                                         sourceStride, destinationStride, width),
                        KvCode::INVALID_ARGUMENT);
    }
    if (!FrameFits(sourceSize, sourceRow, sourceStride, height)) {
        return KV_ERROR(KvString::Format("Source buffer of %zu bytes is too small for a %ux%u %s "
                                         "frame",
                                         sourceSize, width, height, m_Source.GetName()),
                        KvCode::BUFFER_TOO_SMALL);
    }
    if (!FrameFits(destinationSize, destinationRow, destinationStride, height)) {
        return KV_ERROR(KvString::Format("Destination buffer of %zu bytes is too small for a "
                                         "%ux%u %s frame",
                                         destinationSize, width, height, m_Destination.GetName()),
                        KvCode::BUFFER_TOO_SMALL);
    }
    if (KvImgDetail::Interpolates(*m_pPlan, flags)) {
        const uint32_t pattern = flags & KvConversion::BAYER_MASK;
        // Exactly one pattern bit is required: BAYER_RGGB alone passes, while two pattern bits or
        // none are refused.
        if (std::popcount(pattern) != 1) {
            return KV_ERROR(KvString::Format("Bayer interpolation needs exactly one pattern flag, "
                                             "not 0x%x",
                                             pattern),
                            KvCode::INVALID_ARGUMENT);
        }
        // The edge kernels mirror onto a single neighbour on each side, and MosaicRows needs at
        // least two rows.
        if (width < 2 || height < 2) {
            return KV_ERROR("Bayer interpolation needs at least 2 x 2 pixels",
                            KvCode::INVALID_ARGUMENT);
        }
    }
    // SplitPlanes reads the interleaved frame as tightly packed, so padded rows could not be
    // parted.
    if (m_Destination.IsPlanar() && destinationStride != destinationRow) {
        return KV_ERROR("A planar frame has no row padding", KvCode::INVALID_ARGUMENT);
    }
    // A planar frame is written as interleaved rows first, then parted.
    std::vector<uint8_t> interleaved(m_Destination.IsPlanar() ? destinationRow * height : 0);
    // An identity filter is passed as null, so no row is filtered. For a planar destination the
    // rows go into interleaved, with destinationRow as their stride.
    const KvImgDetail::FrameJob job{
        static_cast<const uint8_t*>(source),
        sourceStride,
        sourceRow,
        interleaved.empty() ? static_cast<uint8_t*>(destination) : interleaved.data(),
        destinationStride,
        width,
        height,
        flags,
        filter != nullptr && !filter->IsIdentity() ? filter : nullptr};
    KvImgDetail::RunPlan(*m_pPlan, job);
    if (!interleaved.empty()) {
        SplitPlanes(interleaved, static_cast<uint8_t*>(destination));
    }
    // Error info is cleared only on success; every failure above returns through KV_ERROR.
    ClearErrorInfo();
    return KvCode::OK;
}
