#pragma once
// The interface driven as the host drives it: kvsim playing a ZE Redeze with a
// Kovra camera on a loopback address, a folder holding the "Config.xml" the
// camera programs would write for it, and halcon-host running a script in
// that folder. Addresses are taken from 127.0.20.0/24.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvGrabber.h"
#include "KvTempFolder.h"
#include "KvToolKvsim.h"
#include "KvXMLDocument.h"
#include "SimChildProcess.h"

// One device entry of a configuration file.
struct HalconDevice {
    std::string m_sAddress;
    std::string m_sName;
    std::string m_sModel;
};

// Writes the file the way the camera programs save one: the connection
// configuration, then the settings of the camera the registry makes for the
// first device (connected, so that they are the camera's own), below the root
// element "Camera_Interface_Application". False when any step fails. A
// request time-out other than 0 shortens how long a grab waits for an image.
inline bool WriteHalconConfig(const std::string& path, const std::vector<HalconDevice>& devices,
                              int64_t requestTimeoutMs = 0) {
    KvConfig config;
    for (const HalconDevice& device : devices) {
        config.AddDevice();
        if (requestTimeoutMs > 0) {
            config.SetParameter(KvConfigParam::REQUEST_TIMEOUT, requestTimeoutMs);
        }
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + device.m_sAddress + "]"));
        config.SetParameter(KvConfigParam::DEVICE_NAME, KvString(device.m_sName));
        config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString(device.m_sModel));
    }
    config.GoFirst();
    KvGrabber grabber;
    if (grabber.Connect(config) != KvCode::OK) {
        ADD_FAILURE() << grabber.GetInfoString().str();
        return false;
    }
    KvCameraRegistry registry;
    KvCameraInterface* created = nullptr;
    if (registry.CreateCamera(KvString(devices.front().m_sModel), created, &grabber) !=
        KvCode::OK) {
        ADD_FAILURE() << registry.GetInfoString().str();
        return false;
    }
    std::unique_ptr<KvCameraInterface> camera(created);
    KvXMLDocument document;
    const bool saved = document.CreateDocument("Camera_Interface_Application") == KvCode::OK &&
                       config.SaveToXML(document) == KvCode::OK &&
                       camera->SaveToXML(document) == KvCode::OK &&
                       document.SaveDocument(path) == KvCode::OK;
    camera.reset();
    grabber.Disconnect();
    return saved;
}

// halcon-host in a folder of its own.
class HalconHostFolder {
public:
    std::string Path(const std::string& name) const { return m_Folder.File(name); }
    std::string Config() const { return Path("Config.xml"); }

    // Runs the script (lines joined by newlines), with one option of the
    // host's; standard output and standard error together, in their order.
    std::string Run(const std::string& script, int& status, const std::string& option = "",
                    std::chrono::milliseconds limit = std::chrono::seconds(90)) const {
        const std::string file = m_Folder.Write("script.hdev", script);
        return SimRunProgram({"sh", "-c", "cd \"$0\" && exec \"$1\" $2 \"$3\" 2>&1", Path(""),
                              HALCON_HOST_PATH, option, file},
                             status, limit);
    }

private:
    KvTempFolder m_Folder;
};

// An open_framegrabber line for the interface: the camera type and device,
// the colour space and depth, the rest at their defaults.
inline std::string HalconOpen(const std::string& cameraType, const std::string& device = "Default",
                              const std::string& colorSpace = "gray", int bits = 8) {
    return "open_framegrabber 'RD7040CL' default default default default default default "
           "default " +
           std::to_string(bits) + " '" + colorSpace + "' default default '" + cameraType + "' '" +
           device + "' default default\n";
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
