// The image format the toolkit grabs with, as the camera's settings imply it.

#include "KvGrabber.h"
#include "KvPixelType.h"
#include "VarkelKovra.h"

using namespace KvCameraParam;

namespace {

// The width of the centre window the camera cuts out of every sensor.
constexpr int64_t CENTRE_WIDTH = 228;

// Depths 10 and 12 choose gray or Bayer and add the packed or normalized flag. Any other depth,
// including 8, returns the 8-bit id with no flag.
uint64_t PixelTypeFor(int bitDepth, bool color, bool packed) {
    uint64_t type = 0;
    switch (bitDepth) {
        case 10:
            type = color ? KvPixelID::BAYER10 : KvPixelID::GRAY10;
            break;
        case 12:
            type = color ? KvPixelID::BAYER12 : KvPixelID::GRAY12;
            break;
        default:
            // Eight bits have no packed form.
            return color ? KvPixelID::BAYER8 : KvPixelID::GRAY8;
    }
    return type | (packed ? KvPixelID::PACKED : KvPixelID::NORMALIZED);
}

}  // namespace

// Derives width and height from the shadow values of the window rows and the sensor size from
// m_pLimits (0 when there is none). It sets taps on the camera and the grabber, then builds the
// pixel type from the grabber's packed flag. Finally it writes size, offsets and pixel type to the
// camera, and the pixel type to the grabber.
void VarkelKovra::DeriveImageFormat() {
    const auto shadow = [this](KovraRow row) { return m_Descriptors[Index(row)].m_nShadow; };
    const int64_t sensorWidth = m_pLimits ? m_pLimits->m_nSensorWidth : 0;
    const int64_t sensorHeight = m_pLimits ? m_pLimits->m_nSensorHeight : 0;

    int64_t width = 0;
    switch (shadow(KovraRow::HORIZONTAL_WINDOW_MODE)) {
        case 0:
            width = sensorWidth;
            break;
        // The window is inclusive: left 10 and right 309 give 300. The uint16_t cast wraps the
        // difference modulo 65536.
        case 1:
            width = static_cast<uint16_t>(shadow(KovraRow::HORIZONTAL_RIGHT) -
                                          shadow(KovraRow::HORIZONTAL_LEFT) + 1);
            break;
        case 2:
            width = sensorWidth / 2;
            break;
        // Mode 3 is a fixed 228 on any sensor. Unknown modes leave the width at 0.
        case 3:
            width = CENTRE_WIDTH;
            break;
        default:
            break;
    }
    int64_t height = 0;
    switch (shadow(KovraRow::VERTICAL_WINDOW_MODE)) {
        case 0:
            height = sensorHeight;
            break;
        case 1:
            height = static_cast<uint16_t>(shadow(KovraRow::VERTICAL_BOTTOM) -
                                           shadow(KovraRow::VERTICAL_TOP) + 1);
            break;
        case 2:
            height = sensorHeight / 2;
            break;
        // Vertical windows have no fixed-size mode, and an unknown mode leaves the height at 0.
        default:
            break;
    }

    const int64_t taps = m_bDualTap ? 2 : 1;
    SetParameter(TAPS, taps);
    KvGrabber* grabber = GetGrabber();
    bool packed = false;
    if (grabber) {
        // Taps go to the grabber before PACKED is read, and the pixel type depends on that packed
        // flag.
        grabber->SetParameter(KvGrabberParam::TAPS, taps);
        grabber->GetParameter(KvGrabberParam::PACKED, packed);
    }
    m_PixelType = static_cast<int64_t>(PixelTypeFor(m_BitDepth, m_bIsColor, packed));

    SetParameter(OFFSET_X, int64_t{0});
    SetParameter(OFFSET_Y, int64_t{0});
    // When packed, the width is first made even; then it is cut to a multiple of 4 in every case,
    // so 1023 gives 1020. A color camera also gets an even height, so 481 gives 480.
    if (packed) {
        width &= ~int64_t{1};
    }
    width -= width % 4;
    if (m_bIsColor) {
        height &= ~int64_t{1};
    }
    SetParameter(WIDTH, width);
    SetParameter(HEIGHT, height);

    // m_bIsBayer is updated from the family bit of the pixel type before UpdateBayerData is
    // called.
    m_bIsBayer = (m_PixelType & KvPixelID::FAMILY_COLOR) != 0;
    UpdateBayerData();
    SetParameter(PIXEL_TYPE, m_PixelType);
    if (grabber) {
        grabber->SetParameter(KvGrabberParam::PIXEL_TYPE, m_PixelType);
    }
}

// After the base class loads, the loaded PIXEL_TYPE and TAPS are written again to the camera and
// pushed to the grabber, so the grabber matches the loaded settings. If a read fails, the defaults
// are pixel type 0 and 1 tap.
KvResult VarkelKovra::InternalLoad(KvXMLDocument& doc) {
    KvResult result = KvCameraLink::InternalLoad(doc);
    if (result != KvCode::OK) {
        return result;
    }
    int64_t pixelType = 0;
    uint8_t taps = 1;
    GetParameter(PIXEL_TYPE, pixelType);
    GetParameter(TAPS, taps);
    KvGrabber* grabber = GetGrabber();
    result = SetParameter(PIXEL_TYPE, pixelType);
    if (grabber) {
        result |= grabber->SetParameter(KvGrabberParam::PIXEL_TYPE, pixelType);
    }
    result = SetParameter(TAPS, int64_t{taps});
    if (grabber) {
        result |= grabber->SetParameter(KvGrabberParam::TAPS, int64_t{taps});
    }
    return result;
}
