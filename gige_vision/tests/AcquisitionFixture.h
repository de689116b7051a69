#pragma once
// The simulated camera streaming its test pattern, and a device object
// connected to it with a small image format, for the acquisition tests.

#include <optional>
#include <span>

#include "GigEVisionTestCamera.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "SimGvspSender.h"
#include "SimTestPattern.h"

struct AcquisitionFixture {
    static constexpr int64_t WIDTH = 64;
    static constexpr int64_t HEIGHT = 48;
    static constexpr uint32_t IMAGE_BYTES = WIDTH * HEIGHT;  // Mono8

    // xml: the camera's file as the device object should load it (empty:
    // the camera's own, from its memory).
    explicit AcquisitionFixture(const std::string& address, const std::string& xml = {})
        : m_Camera(address), m_Source(m_Camera.m_Device), m_Sender(m_Camera.m_Device, m_Source) {
        std::string error;
        EXPECT_TRUE(m_Sender.Start(address, error)) << error;
        if (!xml.empty()) {
            m_Device.SetParameter(KvGigEVisionParam::XML_SOURCE,
                                  KvString("File:" + m_Folder.File("camera.xml", xml)));
        }
        EXPECT_EQ(m_Device.Connect(m_Camera.m_Config, 0), KvCode::OK)
            << m_Device.GetInfoString().str();
        SetInt("Width", WIDTH);
        SetInt("Height", HEIGHT);
        Node<GenApi::CFloatPtr>("AcquisitionFrameRate")->SetValue(200.0);
    }

    template <class Ptr>
    Ptr Node(const char* name) {
        GenApi::CNodeMapRef* map = nullptr;
        EXPECT_EQ(m_Device.GetNodeMap(&map), KvCode::OK);
        Ptr node = map ? map->_GetNode(name) : nullptr;
        EXPECT_TRUE(node.IsValid()) << name;
        return node;
    }
    int64_t Int(const char* name) { return Node<GenApi::CIntegerPtr>(name)->GetValue(); }
    void SetInt(const char* name, int64_t value) {
        Node<GenApi::CIntegerPtr>(name)->SetValue(value);
    }
    void SetPixelFormat(const char* name) {
        Node<GenApi::CEnumerationPtr>("PixelFormat")->FromString(name);
    }

    // Continuous acquisitions the channel saw start (the flagged AcquisitionStart).
    uint64_t Runs() {
        KvStreamStatistics statistics;
        m_Device.GetDevice().GetStreamStatistics(m_Channel, statistics);
        return statistics.m_nRuns;
    }

    GigEVisionTestCamera m_Camera;
    SimPatternSource m_Source;
    SimGvspSender m_Sender;
    TempFolder m_Folder;
    KvGigEVisionDevice m_Device;
    KvChannel m_Channel{0};
};

// The frame number (modulo 256, all the pattern depends on) whose pattern the
// bytes carry, or none when any byte differs from it.
inline std::optional<uint32_t> PatternFrame(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    for (uint32_t frame = 0; frame < 256; ++frame) {
        if (SimPatternByte(frame, 0) != bytes[0]) {
            continue;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (SimPatternByte(frame, i) != bytes[i]) {
                return std::nullopt;
            }
        }
        return frame;
    }
    return std::nullopt;
}
