// Setting the camera up for the request: its settings from the configuration
// file, the pixel type the colour space and depth ask for, the buffers and
// the conversion into the host's colour planes.
#include <algorithm>
#include <cstring>

#include "HFGInstance.h"
#include "HFGInterfaceState.h"
#include "KvCameraInterface.h"
#include "KvImageBuffer.h"
#include "KvPixelConverter.h"
#include "KvPixelTypeFactory.h"
#include "KvXMLDocument.h"

namespace {

// One row of the pixel-type table. For a colour space and a channel depth it gives the camera
// pixel type to request, the host image kind for mono planes and the channel count reported to the
// host.
struct PixelChoice {
    const char* m_pColorSpace;
    int32_t m_nBits;  // 0: any other depth
    uint64_t m_nPixelType;
    int32_t m_nMonoKind;
    int32_t m_nChannels;
};

constexpr PixelChoice PIXEL_CHOICES[] = {
    {"gray", 10, 0x10002, HIMAGE_UINT2, 1}, {"gray", 12, 0x10003, HIMAGE_UINT2, 1},
    {"gray", 14, 0x10004, HIMAGE_UINT2, 1}, {"gray", 16, 0x10005, HIMAGE_UINT2, 1},
    {"gray", 0, 0x10001, HIMAGE_BYTE, 1},   {"yuv", 10, 0x40002, HIMAGE_INT4, 3},
    {"yuv", 0, 0x40001, HIMAGE_UINT2, 3},   {"rgb", 10, 0x20011, HIMAGE_INT4, 3},
    {"rgb", 12, 0x20012, HIMAGE_INT4, 3},   {"rgb", 0, 0x20010, HIMAGE_BYTE, 3},
};

// Scans every row. A row with the same colour space and depth is returned at once; otherwise the
// result is that colour space's depth-0 row, or null when the colour space has no row. For
// example, gray at 12 bits gets its 12-bit row, gray at 8 falls back to the 0 row, and an unknown
// colour space gives null.
const PixelChoice* ChoosePixelType(const char* colorSpace, int32_t bits) {
    const PixelChoice* fallback = nullptr;
    for (const PixelChoice& choice : PIXEL_CHOICES) {
        if (std::strcmp(choice.m_pColorSpace, colorSpace) != 0) {
            continue;
        }
        if (choice.m_nBits == bits) {
            return &choice;
        }
        if (choice.m_nBits == 0) {
            fallback = &choice;
        }
    }
    return fallback;
}

// Rounds the quotient up, so 641 pixels decimated by 2 need 321; value + divisor - 1 must fit in
// 32 bits.
uint32_t CeilDiv(uint32_t value, uint32_t divisor) {
    return (value + divisor - 1) / divisor;
}

}  // namespace

KvResult HFGInstance::SetupCamera(FGInstance& request) {
    // Setup runs only after a setting has asked for reconfiguration. The flag is cleared only at
    // the successful end, so a failed setup runs again on the next call.
    if (!m_bReconfigure) {
        return KvCode::OK;
    }
    try {
        KvXMLDocument document;
        KvResult result = document.LoadDocument(HFG_CONFIG_FILE);
        if (result != KvCode::OK) {
            return result;
        }
        result = m_pCamera->LoadFromXML(document);
        if (result != KvCode::OK) {
            return result;
        }
        // The depth stays 8 if the grabber's call leaves it unchanged.
        uint16_t bits = 8;
        m_Grabber.GetParameter(KvGrabberParam::BITS_PER_CHANNEL, bits);
        const PixelChoice* choice = ChoosePixelType(request.m_Open.m_sColorSpace, bits);
        if (!choice) {
            return KvCode::INVALID_ARGUMENT;
        }
        uint64_t pixelType = choice->m_nPixelType;
        bool normalized = false, interlaced = false;
        m_Grabber.GetParameter(KvGrabberParam::NORMALIZED, normalized);
        m_Grabber.GetParameter(KvGrabberParam::INTERLACED, interlaced);
        // The normalized and interlaced flags are ORed into the chosen type as extra bits, so the
        // camera and the buffers receive the same combined value.
        pixelType |= (normalized ? 0x100000 : 0) | (interlaced ? 0x200000 : 0);
        m_nMonoImageKind = choice->m_nMonoKind;
        // The channel count goes back into the request for the host.
        request.m_nNumChannels = choice->m_nChannels;

        result =
            m_pCamera->SetParameter(KvCameraParam::PIXEL_TYPE, static_cast<int64_t>(pixelType));
        if (result == KvCode::OK) {
            // The new pixel type is pushed to the camera only if the camera accepted it.
            result = m_pCamera->UpdateToCamera(false);
        }
        if (result != KvCode::OK) {
            return result;
        }
        uint16_t width = 0, height = 0, decimationX = 0, decimationY = 0;
        m_pCamera->GetParameter(KvCameraParam::WIDTH, width);
        m_pCamera->GetParameter(KvCameraParam::HEIGHT, height);
        m_pCamera->GetParameter(KvCameraParam::DECIMATION_X, decimationX);
        m_pCamera->GetParameter(KvCameraParam::DECIMATION_Y, decimationY);
        // Buffers are resized only when both decimation factors are non-zero, which also keeps
        // CeilDiv from dividing by zero.
        if (decimationX != 0 && decimationY != 0) {
            for (auto& buffer : m_ImageBuffers) {
                // A buffer that cannot take the format would fail every grab.
                result = buffer->SetCapacity(CeilDiv(width, decimationX),
                                             CeilDiv(height, decimationY), pixelType);
                if (result != KvCode::OK) {
                    return result;
                }
            }
        }

        // The conversion buffer must hold the larger of the current buffer's own format and the
        // conversion target at that buffer's size. It is replaced only when it must grow.
        KvImageBuffer& current = *m_ImageBuffers[m_nCurrentBuffer];
        const KvPixelType format = KvPixelTypeFactory::GetPixelType(current.GetPixelType());
        const KvPixelType target = KvPixelTypeFactory::GetPixelType(HFG_CONVERSION_TARGET);
        const size_t needed =
            std::max(target.GetBufferSizeFor(current.GetWidth(), current.GetHeight()),
                     format.GetBufferSizeFor(current.GetWidth(), current.GetHeight()));
        if (needed > m_nConversionBufferSize) {
            m_pConversionBuffer = std::make_unique<uint8_t[]>(needed);
            m_nConversionBufferSize = static_cast<uint32_t>(needed);
        }
        // The old converter is released before a new one is created for the current buffer's pixel
        // type.
        m_pConverter.reset();
        KvPixelTypeFactory::CreateConverter(current.GetPixelType(), HFG_CONVERSION_TARGET,
                                            m_pConverter);
        m_bReconfigure = false;
        return KvCode::OK;
    } catch (...) {
        // The toolkit reports its failures as codes; anything thrown here is
        // unexpected.
        return KvCode::EXCEPTION;
    }
}
