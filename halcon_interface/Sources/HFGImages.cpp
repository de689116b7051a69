// A grabbed frame as the host's images: one grey image, or three byte planes
// of a colour frame; pointing into the interface's buffers (volatile) or
// copied into images the host owns.
#include <algorithm>
#include <cstring>

#include "HFGHostCall.h"
#include "HFGInstance.h"
#include "KvCameraInterface.h"
#include "KvConversionFlags.h"
#include "KvImageBuffer.h"
#include "KvPixelConverter.h"
#include "KvPixelTypeFactory.h"

namespace {

constexpr const char* READ_CLEAR_CALL =
    "HAccessGlVar(aProcID,64,GV_READ_INFO,& lSave,(double)0,(char *)NULL,(Hkey)NULL,0)";
constexpr const char* CLEAR_OFF_CALL =
    "HAccessGlVar(aProcID,64,GV_WRITE_INFO,NULL,(double)0,(char *)NULL,(Hkey)NULL,0)";
constexpr const char* RESTORE_CLEAR_CALL =
    "HAccessGlVar(aProcID,64,GV_WRITE_INFO,NULL,(double)lSave,(char *)NULL,(Hkey)NULL,0)";

}  // namespace

void HFGInstance::Deinterlace(const KvReadSlot& slot, uint32_t height, size_t lineBytes) {
    const auto* source = static_cast<const uint8_t*>(slot.m_pData);
    // The first field's lines are the frame's even lines, the second's the odd.
    const uint32_t firstField = (height + 1) / 2;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t stored = y % 2 == 0 ? y / 2 : firstField + y / 2;
        std::memcpy(m_pConversionBuffer.get() + size_t(y) * lineBytes,
                    source + size_t(stored) * lineBytes, lineBytes);
    }
}

KvResult HFGInstance::ConvertColour(const KvReadSlot& slot, uint32_t width, uint32_t height) {
    if (!m_pConverter) {
        // Planes that were never written must not reach the program as a frame.
        return KvCode::NOT_SUPPORTED;
    }
    // The camera's own mosaic decision and colour filter, as every other
    // display and file of its frames uses them.
    int64_t flags = 0;
    m_pCamera->GetParameter(KvCameraParam::CONVERSION_FLAGS, flags);
    if (flags & KvConversion::BAYER_MASK) {
        flags |= KvConversion::INTERPOLATE;
    }
    return m_pConverter->Convert(slot.m_pData, slot.m_nSize, m_pConversionBuffer.get(),
                                 m_nConversionBufferSize, width, height,
                                 static_cast<uint32_t>(flags), m_pCamera->GetRGBFilter());
}

KvResult HFGInstance::ConvertToImages(HProc proc, FGInstance& request, KvImageBuffer& buffer,
                                      const KvReadSlot& slot, Himage* images, int32_t& count) {
    const uint64_t pixelType = buffer.GetPixelType();
    const bool mono = (pixelType & 0x10000) != 0;
    const bool interlaced = (pixelType & 0x200000) != 0;
    const KvPixelType format = KvPixelTypeFactory::GetPixelType(pixelType);
    // The frame's own size: the camera's window may differ from what the
    // request asked for, and an image larger than the frame would be read
    // past its end.
    uint32_t width = slot.m_Info.GetWidth();
    uint32_t height = slot.m_Info.GetHeight();
    if (width == 0 || height == 0) {
        width = buffer.GetWidth();
        height = buffer.GetHeight();
    }
    const size_t frameBytes = format.GetBufferSizeFor(width, height);
    const size_t imageBytes = size_t(width) * height *
                              (mono ? static_cast<size_t>(HImageSampleSize(m_nMonoImageKind)) : 1);
    const size_t planeBytes = size_t(width) * height;
    if (frameBytes == 0 || frameBytes > slot.m_nSize || (mono && imageBytes > slot.m_nSize) ||
        ((!mono || interlaced) && std::max(frameBytes, 3 * planeBytes) > m_nConversionBufferSize)) {
        return KvCode::BUFFER_TOO_SMALL;
    }
    if (mono && interlaced) {
        Deinterlace(slot, height, format.GetRowSizeFor(width));
    }
    if (!mono) {
        if (const KvResult result = ConvertColour(slot, width, height); result != KvCode::OK) {
            return result;
        }
    }
    const int32_t w = static_cast<int32_t>(width);
    const int32_t h = static_cast<int32_t>(height);
    void* monoData = interlaced ? m_pConversionBuffer.get() : const_cast<void*>(slot.m_pData);
    count = mono ? 1 : 3;
    if (m_bVolatile) {
        for (int32_t i = 0; i < count; ++i) {
            const HError made =
                mono ? HNewImagePtr(proc, &images[0], m_nMonoImageKind, w, h, monoData)
                     : HNewImagePtr(proc, &images[i], HIMAGE_BYTE, w, h,
                                    m_pConversionBuffer.get() + i * planeBytes);
            if (made != H_OK) {
                return KvCode::REFUSED;
            }
        }
        return KvCode::OK;
    }

    int32_t saved = 1;
    HError error = HFG_HOST_CALL(
        READ_CLEAR_CALL, HAccessGlVar(proc, 64, GV_READ_INFO, &saved, 0.0, nullptr, nullptr, 0));
    if (error == H_OK) {
        error = HFG_HOST_CALL(CLEAR_OFF_CALL, HAccessGlVar(proc, 64, GV_WRITE_INFO, nullptr, 0.0,
                                                           nullptr, nullptr, 0));
    }
    if (error != H_OK) {
        return static_cast<KvResult>(error);
    }
    KvResult result = KvCode::OK;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = mono ? m_nMonoImageKind : HIMAGE_BYTE;
        if (HNewImage(proc, &images[i], kind, w, h) != H_OK) {
            result = KvCode::REFUSED;
            break;
        }
        if (mono) {
            std::memcpy(images[0].m_pData, monoData, imageBytes);
            if (request.m_Open.m_nBitsPerChannel > 8 && request.m_Open.m_nBitsPerChannel <= 16) {
                images[0].m_nSignificantBits = request.m_Open.m_nBitsPerChannel;
            }
        } else {
            std::memcpy(images[i].m_pData, m_pConversionBuffer.get() + i * planeBytes, planeBytes);
        }
    }
    const HError restored = HFG_HOST_CALL(
        RESTORE_CLEAR_CALL, HAccessGlVar(proc, 64, GV_WRITE_INFO, nullptr,
                                         static_cast<double>(saved), nullptr, nullptr, 0));
    if (result == KvCode::OK && restored != H_OK) {
        result = static_cast<KvResult>(restored);
    }
    return result;
}
