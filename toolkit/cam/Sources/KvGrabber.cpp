/*
 * Holds the grabber parameters, registered from a fixed table, and owns the KvDevice that Connect
 * and Disconnect drive after dropping extensions. Commit validates the parameters and stores them
 * as one format snapshot under a mutex, with a commit count one higher than the last;
 * GetCommittedFormat hands out copies. A camera's InternalUpdate sets pixel type and taps here and
 * then calls Commit.
 */
#include "KvGrabber.h"

#include <cstdint>

#include "KvConfig.h"
#include "KvGrabberExtension.h"
#include "KvPixelType.h"
#include "KvPixelTypeFactory.h"

using namespace KvGrabberParam;

namespace {

// One table row; m_nId is the registered identifier, and bools ignore the range.
struct GrabberParameter {
    uint32_t m_nId;
    const char* m_pName;
    uint32_t m_nType;
    int64_t m_nMin;
    int64_t m_nMax;
    int64_t m_nDefault;
};

// Registration order is identifier order.
constexpr GrabberParameter PARAMETERS[] = {
    {BITS_PER_CHANNEL, "Bits Per Channel", KvParameterType::UINT16, 8, 16, 8},
    {TAPS, "Taps", KvParameterType::INT64, 1, 8, 1},
    {LINE_SCAN, "Line Scan", KvParameterType::BOOL, 0, 1, 0},
    {INTERLACED, "Interlaced", KvParameterType::BOOL, 0, 1, 0},
    {NORMALIZED, "Normalized", KvParameterType::BOOL, 0, 1, 0},
    {PACKED, "Packed", KvParameterType::BOOL, 0, 1, 0},
    {KEEP_PARTIAL_IMAGES, "Keep Partial Images", KvParameterType::BOOL, 0, 1, 0},
    {NO_RESEND, "Do Not Request Lost Packets", KvParameterType::BOOL, 0, 1, 0},
    {TEST_PATTERN, "Test Pattern", KvParameterType::BOOL, 0, 1, 0},
    {IMAGE_ID_DIVISOR, "Image ID Divisor", KvParameterType::INT64, 1, 65535, 1},
    {PIXEL_TYPE, "Pixel Type", KvParameterType::INT64, 0, INT64_MAX, int64_t(KvPixelID::GRAY8)},
    {FORCE_SINGLE_SHOT, "Force Single Shot", KvParameterType::BOOL, 0, 1, 0},
    {FRAME_SKIP, "Frame Skip", KvParameterType::UINT16, 0, 65535, 0},
};

}  // namespace

KvGrabber::KvGrabber() : m_pDevice(std::make_unique<KvDevice>()) {
    SetRepositoryName("KvGrabber");
    RegisterParameters();
}

KvGrabber::~KvGrabber() {
    DropExtensions();  // before the device they refer to
}

// Bools get no range, but every row gets its default as an int64, including the bools' 0.
void KvGrabber::RegisterParameters() {
    for (const GrabberParameter& p : PARAMETERS) {
        AddParameter(p.m_pName, p.m_nType, p.m_nId);
        if (p.m_nType != KvParameterType::BOOL) {
            SetParameterRange(p.m_nId, p.m_nMin, p.m_nMax);
        }
        SetParameterDefault(p.m_nId, p.m_nDefault);
    }
    ClearAllChanged();
}

// Refuses a second connection without touching extensions; otherwise clears earlier error
// information and drops extensions before the device connects, copying the device's error
// information on failure.
KvResult KvGrabber::Connect(const KvConfig& config, uint32_t flags) {
    if (m_pDevice->IsConnected()) {
        return KV_ERROR("KvGrabber::Connect: the grabber is already connected",
                        KvCode::ALREADY_CONNECTED);
    }
    ClearErrorInfo();
    DropExtensions();
    const KvResult result = m_pDevice->Connect(config, flags);
    if (result != KvCode::OK) {
        return SetErrorInfo(*m_pDevice);
    }
    return KvCode::OK;
}

KvResult KvGrabber::Disconnect() {
    DropExtensions();
    const KvResult result = m_pDevice->Disconnect();
    if (result != KvCode::OK) {
        return SetErrorInfo(*m_pDevice);
    }
    return KvCode::OK;
}

bool KvGrabber::IsConnected() const {
    return m_pDevice->IsConnected();
}

// Collects the format settings, validates, then publishes; line scan, test pattern, image ID
// divisor, single shot and frame skip are not read here.
KvResult KvGrabber::Commit() {
    KvGrabberFormat format;
    int64_t pixelType = 0;
    int64_t taps = 1;
    uint16_t bits = 8;
    GetParameter(PIXEL_TYPE, pixelType);
    GetParameter(TAPS, taps);
    GetParameter(BITS_PER_CHANNEL, bits);
    GetParameter(PACKED, format.m_bPacked);
    GetParameter(NORMALIZED, format.m_bNormalized);
    GetParameter(INTERLACED, format.m_bInterlaced);
    GetParameter(KEEP_PARTIAL_IMAGES, format.m_bKeepPartialImages);
    GetParameter(NO_RESEND, format.m_bNoResend);

    const uint64_t id = static_cast<uint64_t>(pixelType);
    if (!KvPixelTypeFactory::HasPixelType(id)) {
        return KV_ERROR(KvString::Format("KvGrabber::Commit: unknown pixel type 0x%I64x",
                                         static_cast<uint64_t>(id)),
                        KvCode::INVALID_ARGUMENT);
    }
    // Both checks run before the lock, so a rejected commit leaves the stored format and its count
    // as they were.
    if (format.m_bPacked && format.m_bNormalized) {
        return KV_ERROR("KvGrabber::Commit: samples cannot be packed and normalized at once",
                        KvCode::INVALID_ARGUMENT);
    }
    format.m_nPixelType = id;
    format.m_nTaps = static_cast<uint32_t>(taps);
    format.m_nBitsPerChannel = bits;

    std::lock_guard lock(m_mFormat);
    // Only successful commits raise the count, so a reader can tell two committed formats apart.
    format.m_nCommitCount = m_Format.m_nCommitCount + 1;
    m_Format = format;
    return KvCode::OK;
}

// The copy is taken under the lock, so a concurrent Commit never yields a half-written format.
KvGrabberFormat KvGrabber::GetCommittedFormat() const {
    std::lock_guard lock(m_mFormat);
    return m_Format;
}
