#pragma once
// What the driver's tests share: kvsim on a loopback address, a folder of
// their own, "Config.xml" written the way the camera programs write it, the
// host's ini file naming it, the host program run on a script, and the
// frames the same camera gives kvtool, to compare against.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvGrabber.h"
#include "KvTiffFile.h"
#include "KvXMLDocument.h"
#include "SimChildProcess.h"

namespace captaluvo_test {

using namespace std::chrono_literals;

inline constexpr const char* SECTION = "Quenlo Technologies RD7040-CL(tm)";

struct Kvsim {
    explicit Kvsim(const std::string& address, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {KVSIM_PATH, "--address", address};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_TRUE(m_Child.Start(argv));
        EXPECT_TRUE(m_Child.WaitForOutput("serving", 10s));
    }
    SimChildProcess m_Child;
};

struct Folder {
    explicit Folder(const std::string& name)
        : m_Path(std::filesystem::temp_directory_path() /
                 ("captaluvo-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~Folder() { std::filesystem::remove_all(m_Path); }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    std::filesystem::path m_Path;
};

// The connection configuration of one device and the settings of a camera
// of the type (as made on a grabber that is not connected: the model's
// defaults) below the camera programs' root element.
inline void WriteConfig(const std::string& path, const std::string& address,
                        const std::string& type, const std::string& deviceName = "Default") {
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(KvConfigParam::DEVICE_NAME, KvString(deviceName));
    config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString(type));
    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    ASSERT_EQ(config.SaveToXML(doc), KvCode::OK);
    KvGrabber grabber;
    KvCameraRegistry registry;
    KvCameraInterface* camera = nullptr;
    if (registry.CreateCamera(KvString(type), camera, &grabber) == KvCode::OK) {
        ASSERT_EQ(camera->SaveToXML(doc), KvCode::OK);
        delete camera;
    }
    ASSERT_EQ(doc.SaveDocument(path), KvCode::OK);
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The host's ini file, naming the configuration file (and a device).
inline void WriteIni(const std::string& path, const std::string& config,
                     const std::string& device = "") {
    std::string text = "[" + std::string(SECTION) + "]\nConfig=" + config + "\n";
    if (!device.empty()) {
        text += "Device=" + device + "\n";
    }
    WriteText(path, text);
}

// Changes the value a configuration file holds for a camera parameter.
inline void ReplaceValue(const std::string& path, const std::string& parameter,
                         const std::string& value) {
    std::string text = ReadText(path);
    const size_t at = text.find("name=\"" + parameter + "\"");
    ASSERT_NE(at, std::string::npos) << parameter << " in " << text;
    const size_t start = text.find('>', at) + 1;
    text.replace(start, text.find('<', start) - start, value);
    WriteText(path, text);
}

// "Config.xml" for one camera and the host's ini file naming it, in the folder.
inline void WriteSetup(const Folder& folder, const std::string& address, const std::string& type,
                       const std::string& device = "") {
    WriteConfig(folder / "Config.xml", address, type);
    WriteIni(folder / "host.ini", folder / "Config.xml", device);
}

struct HostRun {
    int m_nStatus = -1;
    std::string m_sOutput;
};

// Runs the host on a script in the folder, whose ini file is "host.ini".
inline HostRun RunHost(const Folder& folder, const std::string& script,
                       const std::vector<std::string>& options = {}) {
    const std::string scriptPath = folder / "script.ipscript";
    WriteText(scriptPath, script);
    std::vector<std::string> argv = {
        IMAGEPRO_HOST_PATH,  "--driver", CAPTALUVO_PATH,        "--ini",
        folder / "host.ini", "--output", folder.m_Path.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(scriptPath);
    HostRun run;
    run.m_sOutput = SimRunProgram(argv, run.m_nStatus, 120s);
    return run;
}

// Whether the output holds the text.
inline bool Shows(const HostRun& run, const std::string& text) {
    return run.m_sOutput.find(text) != std::string::npos;
}

struct Picture {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint16_t m_nSamples = 1;
    uint16_t m_nBits = 8;
    std::vector<uint8_t> m_Data;  // rows top-down, packed

    uint8_t At(uint32_t x, uint32_t y) const { return m_Data[y * m_nWidth + x]; }
};

inline Picture ReadTiff(const std::string& path) {
    Picture picture;
    KvTiffImage image;
    std::string error;
    EXPECT_EQ(KvReadTiff(path, image, picture.m_Data, error), KvCode::OK) << path << ": " << error;
    picture.m_nWidth = image.m_nWidth;
    picture.m_nHeight = image.m_nHeight;
    picture.m_nSamples = image.m_nSamplesPerPixel;
    picture.m_nBits = image.m_nBitsPerSample;
    return picture;
}

// An 8-bit bitmap with a grey palette, as kvtool saves grey frames.
inline Picture ReadGreyBitmap(const std::string& path) {
    const std::string bmp = ReadText(path);
    Picture picture;
    const auto u32 = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value |= uint32_t{static_cast<uint8_t>(bmp[at + i])} << (8 * i);
        }
        return value;
    };
    EXPECT_GT(bmp.size(), 54u) << path;
    if (bmp.size() <= 54) {
        return picture;
    }
    picture.m_nWidth = u32(18);
    picture.m_nHeight = u32(22);
    const size_t offset = u32(10);
    const size_t stride = (picture.m_nWidth + 3) & ~size_t{3};
    EXPECT_EQ(bmp.size(), offset + stride * picture.m_nHeight) << path;
    if (bmp.size() < offset + stride * picture.m_nHeight) {
        return picture;
    }
    for (uint32_t y = 0; y < picture.m_nHeight; ++y) {
        const size_t row = offset + (picture.m_nHeight - 1 - y) * stride;
        picture.m_Data.insert(picture.m_Data.end(), bmp.begin() + static_cast<std::ptrdiff_t>(row),
                              bmp.begin() + static_cast<std::ptrdiff_t>(row + picture.m_nWidth));
    }
    return picture;
}

// Frames 1 to count of the camera of a fresh kvsim on the address, as
// kvtool grabs them through the camera registry. A run that lost one of them
// (a frame given up when a loaded machine left kvsim unscheduled past the
// packet time-out) is tried again with a fresh kvsim, whose frames start
// at 1 again: the tests compare these frames with the host's, frame for
// frame.
inline std::vector<Picture> KvtoolFrames(const std::string& address, const Folder& folder,
                                         const std::string& type, uint32_t count) {
    const auto name = [&](uint32_t id) {
        char file[32];
        std::snprintf(file, sizeof file, "%08u.bmp", id);
        return folder / ("kvtool/" + std::string(file));
    };
    std::string out;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string output = folder / ("kvtool" + std::to_string(attempt));
        std::filesystem::remove_all(folder / "kvtool");
        const Kvsim kvsim(address);
        int status = -1;
        out = SimRunProgram({KVTOOL_PATH, "--address", address, "grab", "--camera", "--type", type,
                             "--count", std::to_string(count), "--output", output},
                            status, 60s);
        EXPECT_EQ(status, 0) << out;
        std::error_code moved;
        std::filesystem::rename(output, folder / "kvtool", moved);
        bool all = true;
        for (uint32_t id = 1; id <= count; ++id) {
            all = all && std::filesystem::exists(name(id));
        }
        if (all) {
            break;
        }
        std::fprintf(stderr, "kvtool lost a frame, trying again:\n%s\n", out.c_str());
    }
    std::vector<Picture> frames;
    for (uint32_t id = 1; id <= count; ++id) {
        frames.push_back(ReadGreyBitmap(name(id)));
    }
    return frames;
}

// The number of pixels in which two grey 8-bit pictures differ; SIZE_MAX
// when their shapes differ.
inline size_t Differences(const Picture& a, const Picture& b) {
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nSamples != b.m_nSamples ||
        a.m_nBits != b.m_nBits || a.m_Data.size() != b.m_Data.size()) {
        return SIZE_MAX;
    }
    size_t count = 0;
    for (size_t i = 0; i < a.m_Data.size(); ++i) {
        count += a.m_Data[i] != b.m_Data[i];
    }
    return count;
}

}  // namespace captaluvo_test
