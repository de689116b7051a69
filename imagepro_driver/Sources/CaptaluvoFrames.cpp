// Frames for the host: one grabbed into the image buffer, taken and held
// until the next grab, and handed out line by line or as a host image in the
// delivered format (the buffer's, or what the converter makes of it).
#include <algorithm>
#include <cstring>

#include "CaptaluvoDriver.h"
#include "KvCameraInterface.h"
#include "KvConversionFlags.h"
#include "KvImageBuffer.h"
#include "KvPixelTypeFactory.h"

namespace {

// How long taking a counted frame may wait: long enough for a live camera's
// next frame, short enough that a camera that vanished does not hang the host.
constexpr uint32_t FRAME_WAIT_MS = 5000;

// Pixel types with the flag bits (20 to 27) removed: the unpacked,
// unnormalized form of a camera's type.
constexpr uint64_t BASE_TYPE_MASK = 0xF00FFFFF;

}  // namespace

void CaptaluvoDriver::SetupConverter() {
    m_pConverter.reset();
    // A frame held now is delivered in the new format from its raw data.
    m_bConverted = false;
    if (!m_pBuffer) {
        return;
    }
    const uint64_t bufferType = m_pBuffer->GetPixelType();
    const KvPixelType format = KvPixelTypeFactory::GetPixelType(bufferType);
    const auto camera = static_cast<uint64_t>(m_nCameraPixelType);
    const uint64_t base = camera & BASE_TYPE_MASK;
    m_nBitDepth = static_cast<uint16_t>(format.GetBitsPerPixel());
    std::unique_ptr<KvPixelConverter> converter;
    if (m_nEightBitMode != 0 && KvPixelTypeFactory::CreateConverter(bufferType, KvPixelID::GRAY8,
                                                                    converter) == KvCode::OK) {
        m_pConverter = std::move(converter);
        m_nBitDepth = 8;
        return;
    }
    const bool mono = (camera & KvPixelID::FAMILY_GRAY) != 0;
    const bool flagged = (camera & (KvPixelID::PACKED | KvPixelID::NORMALIZED)) != 0;
    if (mono && flagged &&
        KvPixelTypeFactory::CreateConverter(bufferType, base, converter) == KvCode::OK) {
        // The depth of what is delivered: normalized samples come down to
        // their own bits, and an image of 16 bits would show them 16 times too dark.
        m_nBitDepth = static_cast<uint16_t>(converter->GetDestinationType().GetBitDepth());
        m_pConverter = std::move(converter);
    }
}

size_t CaptaluvoDriver::DeliveredPixelSize() const {
    if (m_pConverter) {
        return m_pConverter->GetDestinationType().GetBytesPerPixel();
    }
    return m_pBuffer
               ? KvPixelTypeFactory::GetPixelType(m_pBuffer->GetPixelType()).GetBytesPerPixel()
               : 1;
}

int32_t CaptaluvoDriver::DeliveredImageType() const {
    return IpImageType::ForBitDepth(m_nBitDepth);
}

void CaptaluvoDriver::ReleaseHeld() {
    if (m_bHolding && m_pBuffer) {
        m_pBuffer->ReleaseBuffer(m_Held.m_nSlot);
    }
    m_bHolding = false;
}

int32_t CaptaluvoDriver::Snap() {
    if (!m_bOpen) {
        return 0;
    }
    ReleaseHeld();
    const KvResult result = m_pCamera->Grab(m_Channel.GetId(), m_pBuffer.get(), 0);
    // Only a frame that arrived is counted: counting a failed grab would make
    // the next line wait for a frame that never comes.
    if (result == KvCode::OK) {
        ++m_nGrabbedFrames;
    }
    return static_cast<int32_t>(result);
}

bool CaptaluvoDriver::TakeFrame() {
    if (m_bHolding) {
        return true;
    }
    if (m_nGrabbedFrames == 0) {
        return false;
    }
    KvReadSlot slot;
    if (m_pBuffer->GetNextFilledBuffer(slot, FRAME_WAIT_MS) != KvCode::OK) {
        m_nGrabbedFrames = 0;
        return false;
    }
    --m_nGrabbedFrames;
    const size_t frameSize = KvPixelTypeFactory::GetPixelType(m_pBuffer->GetPixelType())
                                 .GetBufferSizeFor(m_pBuffer->GetWidth(), m_pBuffer->GetHeight());
    if (slot.m_nSize < frameSize) {
        m_pBuffer->ReleaseBuffer(slot.m_nSlot);
        return false;
    }
    m_Held = slot;
    m_bHolding = true;
    m_bConverted = false;
    return true;
}

const uint8_t* CaptaluvoDriver::DeliveredFrame() {
    if (!m_pConverter) {
        return static_cast<const uint8_t*>(m_Held.m_pData);
    }
    if (m_bConverted) {
        return m_Converted.data();
    }
    // The whole frame at once: a mosaic needs its neighbour lines.
    const uint32_t width = m_pBuffer->GetWidth();
    const uint32_t height = m_pBuffer->GetHeight();
    const size_t size = m_pConverter->GetDestinationType().GetBufferSizeFor(width, height);
    m_Converted.resize(size);
    int64_t flags = 0;
    m_pCamera->GetParameter(KvCameraParam::CONVERSION_FLAGS, flags);
    if (m_pConverter->Convert(m_Held.m_pData, m_Held.m_nSize, m_Converted.data(), size, width,
                              height, static_cast<uint32_t>(flags) & KvConversion::BAYER_MASK) !=
        KvCode::OK) {
        return nullptr;
    }
    m_bConverted = true;
    return m_Converted.data();
}

int32_t CaptaluvoDriver::GetLine(int32_t line, int32_t width, void* destination) {
    if (!m_bOpen || !destination || !TakeFrame()) {
        return 1;
    }
    const uint32_t bufferWidth = m_pBuffer->GetWidth();
    // Lines and widths beyond the frame would read past the buffer.
    if (line < 0 || static_cast<uint32_t>(line) >= m_pBuffer->GetHeight() || width < 0) {
        return 1;
    }
    const uint8_t* frame = DeliveredFrame();
    if (!frame) {
        return 1;
    }
    const KvPixelType type = m_pConverter
                                 ? m_pConverter->GetDestinationType()
                                 : KvPixelTypeFactory::GetPixelType(m_pBuffer->GetPixelType());
    const uint32_t pixels = std::min(static_cast<uint32_t>(width), bufferWidth);
    std::memcpy(destination,
                frame + type.GetBufferSizeFor(bufferWidth, static_cast<uint32_t>(line)),
                type.GetBufferSizeFor(pixels, 1));
    return 0;
}

int32_t CaptaluvoDriver::GetImage(int32_t image) {
    if (!m_bOpen) {
        return -1;
    }
    const int32_t width = Control(IpControl::CAPTURE_WIDTH, 0, nullptr);
    const int32_t height = Control(IpControl::CAPTURE_HEIGHT, 0, nullptr);
    const int32_t type = DeliveredImageType();
    bool created = false;
    int32_t copyWidth = width;
    int32_t copyHeight = height;
    int32_t firstLine = 0;
    if (image == -1) {
        image = IpImgCreate(width, height, type, 0);
        if (image < 0) {
            return -999;
        }
        created = true;
    } else {
        const int32_t size = IpImgInfo(image, IpImageInfo::SIZE, 0);
        const int32_t imageType = IpImgInfo(image, IpImageInfo::TYPE, 0);
        // A line of the delivered format must fit the image's line.
        if (size == -1 || IpImageType::BytesPerPixel(imageType) != DeliveredPixelSize()) {
            return -998;
        }
        const int32_t imageWidth = size & 0xFFFF;
        const int32_t imageHeight = (size >> 16) & 0xFFFF;
        if (imageHeight < height) {
            copyHeight = imageHeight;
            firstLine = (height - imageHeight) / 2;
        }
        copyWidth = std::min(imageWidth, width);
    }
    const IpImageAccess access = IpImgOpenData(image, IpImageAccessMode::READ_WRITE, 0);
    if (access == 0) {
        // Only an image made here is freed; the host's own stays the host's.
        if (created) {
            IpImgFree(image);
        }
        return -998;
    }
    for (int32_t y = 0; y < copyHeight; ++y) {
        GetLine(firstLine + y, copyWidth, IpImgLineAddress(access, y));
    }
    IpImgCloseData(access);
    IpImgInfo(image, IpImageInfo::CHANGED, 1);
    return image;
}

int32_t CaptaluvoDriver::ClearScreen() {
    ReleaseHeld();
    if (!m_pBuffer) {
        return static_cast<int32_t>(KvCode::NOT_INITIALIZED);
    }
    KvReadSlot slot;
    KvResult result = m_pBuffer->GetFilledBuffer(
        KvBufferQueue::FLAG_NEWEST | KvBufferQueue::FLAG_NO_WAIT, 0, slot);
    if (result != KvCode::OK) {
        return static_cast<int32_t>(result);
    }
    // Taking the newest dropped the older ones: none is left to take.
    m_nGrabbedFrames = 0;
    std::memset(m_pBuffer->GetHeldData(slot.m_nSlot), 0, slot.m_nSize);
    result = m_pBuffer->ReleaseBuffer(slot.m_nSlot);
    return static_cast<int32_t>(result);
}
