/*
 * Converts one frame into a Format_RGB32 QImage using the toolkit's pixel converters. The
 * converter is cached in m_pConverter and rebuilt only when the source type or the target colour
 * order changes. The frame's previous image is reused when its size and format match, so a steady
 * stream of one size allocates no image per frame. After a successful conversion, the colour, swap
 * and histogram fields are filled in from the settings.
 */
#include "KvDisplayConverter.h"

#include "KvConversionFlags.h"
#include "KvPixelTypeFactory.h"

namespace {

// Qt's 32-bit RGB image keeps blue, green, red, unused in memory: the
// toolkit's BGR 32. Red, green, blue, alpha in the same image swaps red and
// blue on the screen.
uint64_t TargetType(bool rgb) {
    return rgb ? KvPixelID::BGR32 : KvPixelID::RGBA32;
}

}  // namespace

KvResult KvDisplayConverter::Convert(const KvDisplayImage& image, const KvDisplaySettings& settings,
                                     KvDisplayFrame& frame) {
    if (image.m_pData == nullptr || image.m_nWidth == 0 || image.m_nHeight == 0 ||
        image.m_nWidth > INT32_MAX / 4 || image.m_nHeight > INT32_MAX) {
        return KV_ERROR("The frame is empty", KvCode::INVALID_ARGUMENT);
    }
    const KvPixelType type = KvPixelTypeFactory::GetPixelType(image.m_nPixelType);
    if (!type.IsValid()) {
        return KV_ERROR(KvString::Format("The pixel type 0x%llX is unknown",
                                         static_cast<unsigned long long>(image.m_nPixelType)),
                        KvCode::MISSING_FEATURE);
    }
    const uint64_t target = TargetType(settings.m_bRGB);
    if (!m_pConverter || m_pConverter->GetSourceType().GetID() != type.GetID() ||
        m_pConverter->GetDestinationType().GetID() != target) {
        // The old converter is dropped before creating a new one, so a failed creation leaves none
        // of the wrong type for the next frame.
        m_pConverter.reset();
        if (KvPixelTypeFactory::CreateConverter(type.GetID(), target, m_pConverter) != KvCode::OK) {
            return KV_ERROR(KvString::Format("Frames of type %s cannot be shown", type.GetName()),
                            KvCode::NOT_SUPPORTED);
        }
    }
    const int width = static_cast<int>(image.m_nWidth);
    const int height = static_cast<int>(image.m_nHeight);
    // The old image is moved out here and moved back into frame on every later path, so a failure
    // changes nothing but frame's image.
    QImage target32 = std::move(frame.m_Image);
    if (target32.width() != width || target32.height() != height ||
        target32.format() != QImage::Format_RGB32) {
        target32 = QImage(width, height, QImage::Format_RGB32);
        // A null QImage is how an allocation that failed shows itself.
        if (target32.isNull()) {
            frame.m_Image = std::move(target32);
            return KV_ERROR("Not enough memory for the shown frame", KvCode::NO_MEMORY);
        }
    }
    const uint32_t flags = KvDisplayFlagsFor(image, settings.m_nFlags);
    const KvRGBFilter* filter = settings.m_Filter ? &*settings.m_Filter : nullptr;
    uchar* bits = target32.bits();
    // Passing bytesPerLine lets the converter respect QImage's padding at the end of each line.
    const KvResult result = m_pConverter->Convert(image.m_pData, image.m_nSize, bits,
                                                  static_cast<size_t>(target32.sizeInBytes()),
                                                  image.m_nWidth, image.m_nHeight, flags, filter, 0,
                                                  static_cast<size_t>(target32.bytesPerLine()));
    frame.m_Image = std::move(target32);
    if (result != KvCode::OK) {
        return SetErrorInfo(*m_pConverter);
    }
    frame.m_sError.clear();
    frame.m_nImageID = image.m_nImageID;
    frame.m_nTimestamp = image.m_nTimestamp;
    // A mosaic converted without the INTERPOLATE flag is grey, so the frame is marked not colour,
    // and the histogram is computed from that mark.
    const bool grey =
        !type.IsColor() || (type.IsBayer() && (flags & KvConversion::INTERPOLATE) == 0);
    frame.m_bColor = !grey;
    frame.m_bSwapped = !settings.m_bRGB;
    frame.m_Histogram = settings.m_bHistogram ? KvDisplayHistogram::Of(
                                                    frame.m_Image, frame.m_bColor, frame.m_bSwapped)
                                              : KvDisplayHistogram{};
    return KvCode::OK;
}
