/*
 * Holds the driver's single instance and its lifecycle. Open reads the device name and
 * configuration file from the host's ini file, creates the grabber and a 1×1 buffer, and has
 * Configure set up the camera. Close releases things in order: the held buffer, the camera, the
 * buffer, then the grabber after disconnecting it. Both settings are stored in the ini section
 * named after the driver, under the keys "Device" and "Config". The destructor runs Close, so the
 * camera and grabber are released even if the host never closes the driver.
 */
#include "CaptaluvoDriver.h"

#include <new>

#include "IpMessageLoop.h"
#include "IpProfile.h"
#include "KvCameraInterface.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"

namespace {

// The longest value the driver reads from the host's ini file.
constexpr uint32_t SETTING_SIZE = 32000;

// Reads into a 32000-character buffer and falls back to defaultValue when the key is missing.
KvString ReadSetting(const KvString& ini, const char* key, const char* defaultValue) {
    std::vector<char> buffer(SETTING_SIZE);
    IpGetProfileString(CAPTALUVO_NAME, key, defaultValue, buffer.data(), SETTING_SIZE,
                       ini.c_str_ascii());
    return KvString(buffer.data());
}

}  // namespace

// A function-local static, built on the first call and shared by every caller after that.
CaptaluvoDriver& TheCaptaluvoDriver() {
    static CaptaluvoDriver driver;
    return driver;
}

CaptaluvoDriver::CaptaluvoDriver() = default;

CaptaluvoDriver::~CaptaluvoDriver() {
    // A host that unloads the driver without closing it still gets its
    // camera and device released.
    ClosePreview();
    Close();
}

int CaptaluvoDriver::Message(std::string_view text, uint32_t style) {
    return KvMessageBox(text, CAPTALUVO_CAPTION, style);
}

void CaptaluvoDriver::ReadSettings() {
    // The "Default" device name matches the name FillConfiguration gives a newly created file's
    // device.
    m_sDeviceName = ReadSetting(m_sIniPath, "Device", "Default");
    m_sConfigFile = ReadSetting(m_sIniPath, "Config", "Config.xml");
}

void CaptaluvoDriver::WriteSettings() {
    IpWriteProfileString(CAPTALUVO_NAME, "Device", m_sDeviceName.c_str_ascii(),
                         m_sIniPath.c_str_ascii());
    IpWriteProfileString(CAPTALUVO_NAME, "Config", m_sConfigFile.c_str_ascii(),
                         m_sIniPath.c_str_ascii());
}

int32_t CaptaluvoDriver::Open() {
    // If a grabber already exists the driver counts as open, so this returns 1 without reading or
    // configuring anything.
    if (m_pGrabber) {
        return 1;
    }
    ReadSettings();
    m_bOpen = false;
    m_nEightBitSetting = 0;
    m_nEightBitMode = 0;
    // Uses nothrow new, so a failed allocation shows up as null and Open returns 4 instead of
    // throwing.
    m_pGrabber.reset(new (std::nothrow) KvGrabber);
    m_pBuffer.reset(new (std::nothrow) KvImageBuffer(1, 1, KvPixelID::GRAY8));
    if (!m_pGrabber || !m_pBuffer) {
        m_pBuffer.reset();
        m_pGrabber.reset();
        return 4;
    }
    // On failure everything created above is freed, so the next Open starts from scratch.
    if (Configure() != KvCode::OK) {
        DeleteCamera();
        m_pBuffer.reset();
        m_pGrabber.reset();
        return 1;
    }
    m_bOpen = true;
    return 0;
}

int32_t CaptaluvoDriver::Close() {
    // A running time lapse is stopped first, before the camera it grabs from goes away.
    if (m_TimeLapse.m_bRunning) {
        KillTimeLapse();
    }
    ReleaseHeld();
    DeleteCamera();
    m_pBuffer.reset();
    if (m_pGrabber) {
        m_pGrabber->Disconnect();
    }
    m_pGrabber.reset();
    m_pConverter.reset();
    m_nGrabbedFrames = 0;
    m_bOpen = false;
    return 0;
}

void CaptaluvoDriver::DeleteCamera() {
    if (!m_pCamera) {
        return;
    }
    // The held buffer goes back before the camera that filled it.
    ReleaseHeld();
    if (m_pCamera->IsGrabbing(m_Channel.GetId())) {
        m_pCamera->StopGrabbing(m_Channel.GetId());
    }
    m_pCamera.reset();
}
