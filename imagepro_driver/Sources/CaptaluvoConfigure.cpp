// Opening the camera a configuration file describes, and making such a file
// when there is none.
#include <memory>

#include "CaptaluvoDriver.h"
#include "IpDialog.h"
#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvDeviceFinder.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvXMLDocument.h"

namespace {

// Converts a result code into readable text; every failure message in this file ends with it.
KvString Status(KvResult code) {
    return KvString(TessaryStatusMessage(code));
}

// A configuration of the one device of the record, named "Default".
void FillConfiguration(const KvDeviceRecord& record, KvConfig& config) {
    // The device is added first, and the parameters set after it describe that device.
    config.AddDevice();
    config.SetParameter(KvConfigParam::COMMUNICATION_MODE, record.m_nCommunicationMode);
    config.SetParameter(KvConfigParam::ADAPTER_ID, record.m_sAdapterID);
    config.SetParameter(KvConfigParam::IP_ADDRESS, record.m_sIp);
    if (!record.m_sMulticastAddress.IsEmpty()) {
        // MASTER is set to 0 only if multi-target mode was accepted; the multicast address is
        // written in either case.
        if (config.SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{1}) == KvCode::OK) {
            config.SetParameter(KvConfigParam::MASTER, int64_t{0});
        }
        config.SetParameter(KvConfigParam::MULTICAST_ADDRESS, record.m_sMulticastAddress);
    }
    // "Default" is also the device name ReadSettings falls back to, so with default settings
    // FindDeviceByName finds this device.
    config.SetParameter(KvConfigParam::DEVICE_NAME, KvString("Default"));
}

}  // namespace

// Walks the user through choosing a device and a camera type, connects a local grabber, creates
// the camera, shows its dialog, asks for a file name, and saves the device and camera settings
// into one XML file. It then points m_sConfigFile at that file and runs Configure on it. Every
// failure shows a message and returns its code.
KvResult CaptaluvoDriver::CreateNewConfiguration() {
    KvDeviceRecord record;
    KvDeviceFinder finder;
    KvResult result = finder.SelectDevice(record, m_pHostWindow);
    if (result != KvCode::OK) {
        Message("Could not detect device because " + Status(result));
        return result;
    }
    KvConfig config;
    FillConfiguration(record, config);

    KvCameraRegistry registry;
    result = registry.SelectCamera(m_pHostWindow,
                                   KvCameraRegistry::GetCameraID(record.m_nId[0], record.m_nId[1]));
    if (result != KvCode::OK) {
        Message("Could not select a camera because " + Status(result));
        return result;
    }
    const KvString cameraName = registry.GetName();
    config.SetParameter(KvConfigParam::CAMERA_TYPE, cameraName);

    KvGrabber grabber;
    // This local grabber is separate from m_pGrabber; it connects only so the camera can be
    // created and its settings edited and saved.
    result = grabber.Connect(config, 0);
    if (result != KvCode::OK) {
        Message("Could not connect to device because " + Status(result));
        return result;
    }
    KvCameraInterface* created = nullptr;
    result = registry.CreateCamera(&created, &grabber);
    if (result != KvCode::OK) {
        Message("Could not create camera \"" + cameraName + "\" because " + Status(result));
        return result;
    }
    // From here on the unique_ptr owns the camera, so every later return frees it.
    std::unique_ptr<KvCameraInterface> camera(created);
    camera->ShowDialog(m_pHostWindow);
    camera->UpdateToCamera(false);

    IpFileName file;
    file.m_pOwner = m_pHostWindow;
    file.m_sTitle = "Save camera configuration";
    file.m_Filter = {"Configuration Files (*.xml)", "*.xml", "All files (*.*)", "*.*"};
    file.m_sDefaultExtension = "*.xml";
    file.m_nMaxPath = 4096;
    file.m_nFlags = IpFileFlag::EXPLORER | IpFileFlag::RESIZABLE | IpFileFlag::OVERWRITE_PROMPT;
    // If the save dialog is cancelled, MISSING_FEATURE is returned and m_sConfigFile keeps its old
    // value.
    if (!IpGetSaveFileName(file)) {
        camera.reset();
        Message("Could not select a valid file name");
        return KvCode::MISSING_FEATURE;
    }
    // The device settings are written before the camera's, into the same document; each step runs
    // only when the one before it succeeded, so result holds the first failure.
    KvXMLDocument doc;
    result = doc.CreateDocument("Image-Pro");
    if (result == KvCode::OK) {
        result = config.SaveToXML(doc);
    }
    if (result == KvCode::OK) {
        result = camera->SaveToXML(doc);
    }
    if (result == KvCode::OK) {
        result = doc.SaveDocument(file.m_sFile);
    }
    camera.reset();
    if (result != KvCode::OK) {
        Message("Could not save to document " + file.m_sFile + " because " + Status(result));
        return result;
    }
    grabber.Disconnect();
    // m_sConfigFile changes only after the file is saved; Configure then loads it again with the
    // driver's own grabber.
    m_sConfigFile = file.m_sFile;
    return Configure();
}

// Needs m_pGrabber and m_pBuffer to exist. It loads m_sConfigFile, picks the device, reconnects
// the grabber, creates the camera of the configured type, loads the camera's settings, and sizes
// the buffer to the sensor. A failure from the disconnect onward leaves m_pCamera null.
KvResult CaptaluvoDriver::Configure() {
    KvXMLDocument doc;
    KvResult result = doc.LoadDocument(m_sConfigFile);
    if (result != KvCode::OK) {
        const int answer = Message("Could not load configuration file " + m_sConfigFile + ": " +
                                       Status(result) + ". Create new file?",
                                   KvMB::YESNO | KvMB::ICONQUESTION);
        // Any answer except No creates a new file and returns that result.
        return answer == KvID::NO ? result : CreateNewConfiguration();
    }
    // The location is saved before the device settings are read and restored after, so the
    // camera's LoadFromXML below reads the same document from the same place.
    doc.PushLocation();
    result = m_Config.LoadFromXML(doc);
    doc.PopLocation();
    if (result != KvCode::OK) {
        Message("Could not load configuration file " + m_sConfigFile + ": " + Status(result));
        return result;
    }
    if (m_Config.GetDeviceCount() == 0) {
        // Reported as a failure: a driver left open without a camera would
        // have nothing to grab from.
        Message("Configuration file " + m_sConfigFile + "is empty.");
        return KvCode::WRONG_STATE;
    }
    // If the name is not found, device 0 is used, but m_sDeviceName keeps the name that was not
    // found.
    if (m_Config.FindDeviceByName(m_sDeviceName) != KvCode::OK) {
        m_Config.SetParameter(KvConfigParam::CURRENT_DEVICE, int64_t{0});
    }

    // A camera of an earlier configuration goes first: it is bound to the
    // grabber's connection.
    StopLive();
    DeleteCamera();
    // The grabber is disconnected first, so it is connected only to the newly loaded
    // configuration.
    if (m_pGrabber->IsConnected()) {
        m_pGrabber->Disconnect();
    }
    result = m_pGrabber->Connect(m_Config, 0);
    if (result != KvCode::OK) {
        Message("Could not connect to device " + m_sDeviceName + " in file " + m_sConfigFile +
                ": " + Status(result));
        return result;
    }
    KvString type;
    m_Config.GetParameter(KvConfigParam::CAMERA_TYPE, type);
    KvCameraRegistry registry;
    KvCameraInterface* created = nullptr;
    result = registry.CreateCamera(type, created, m_pGrabber.get());
    if (result != KvCode::OK) {
        // A failure, not a success: the driver would stay open without a camera.
        Message("Could not load camera module for " + type);
        return result;
    }
    m_pCamera.reset(created);
    result = m_pCamera->LoadFromXML(doc);
    // The question appears only when loading failed; answering Yes keeps the camera with its
    // default settings and continues.
    if (result != KvCode::OK && Message("Could not load camera configuration from " +
                                            m_sConfigFile + ". Use default config instead? ",
                                        KvMB::YESNO | KvMB::ICONQUESTION) == KvID::NO) {
        DeleteCamera();
        return result;
    }

    const KvCameraLimits* limits = m_pCamera->GetLimits();
    // With no limits both sizes are 0. The uint16_t cast wraps any size above 65535.
    m_nCaptureWidth = static_cast<uint16_t>(limits ? limits->m_nSensorWidth : 0);
    m_nCaptureHeight = static_cast<uint16_t>(limits ? limits->m_nSensorHeight : 0);
    m_FullFrame = IpRect{0, 0, m_nCaptureWidth, m_nCaptureHeight};
    m_pCamera->GetParameter(KvCameraParam::PIXEL_TYPE, m_nCameraPixelType);
    // The buffer is sized to the full sensor with no binning applied; CameraDialog sizes it to the
    // binned capture size instead.
    result = m_pBuffer->SetCapacity(m_nCaptureWidth, m_nCaptureHeight,
                                    static_cast<uint64_t>(m_nCameraPixelType));
    if (result != KvCode::OK) {
        Message("Could not set-up buffer correctly");
        DeleteCamera();
        return result;
    }
    // SetupConverter runs last, once the pixel type and the eight-bit mode are both settled.
    m_bReconfigure = false;
    m_nEightBitMode = m_nEightBitSetting;
    SetupConverter();
    return KvCode::OK;
}
