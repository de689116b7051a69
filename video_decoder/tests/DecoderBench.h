#pragma once
// The whole path for the decoder cameras: a simulated ZE Redeze with a
// decoder capture module served on a loopback address in this process, its
// first channel streaming, a grabber connected through the real protocol,
// and cameras made by the registry on that grabber. Runs inside scripts/netns.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "SimDecoderFrames.h"
#include "SimGvspSender.h"
#include "SimRedezeDevice.h"
#include "SimUdpFrontEnd.h"

struct DecoderBench {
    // preset: a kvsim --decoder name, or empty for the Kovra camera's module.
    DecoderBench(const std::string& address, const std::string& preset, uint32_t channels = 0)
        : m_Sim(Options(address, preset, channels)),
          m_Front(m_Sim.Device()),
          m_Source(m_Sim.CaptureModule()
                       ? std::make_unique<SimDecoderImageSource>(*m_Sim.CaptureModule(), 0)
                       : nullptr),
          m_Sender(m_Source ? std::make_unique<SimGvspSender>(m_Sim.Device(), *m_Source)
                            : nullptr) {
        std::string error;
        EXPECT_TRUE(m_Front.Start(address, Gvcp::PORT, error)) << error;
        if (m_Sender) {
            EXPECT_TRUE(m_Sender->Start(address, error)) << error;
        }
        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
        EXPECT_EQ(m_Grabber.Connect(config), KvCode::OK) << m_Grabber.GetInfoString().str();
    }
    ~DecoderBench() {
        m_Grabber.Disconnect();
        if (m_Sender) {
            m_Sender->Stop();
        }
        m_Front.Stop();
    }

    static SimRedezeOptions Options(const std::string& address, const std::string& preset,
                                    uint32_t channels) {
        SimRedezeOptions options;
        options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        if (!preset.empty()) {
            options.m_Decoder = SimCaptureModulePreset(preset);
            if (channels != 0) {
                options.m_Decoder->m_nChannels = channels;
            }
        }
        return options;
    }

    template <class Camera>
    std::unique_ptr<Camera> Create(const std::string& kind) {
        KvCameraRegistry registry;
        KvCameraInterface* created = nullptr;
        EXPECT_EQ(registry.CreateCamera(KvString(kind), created, &m_Grabber), KvCode::OK)
            << registry.GetInfoString().str();
        auto camera = std::unique_ptr<Camera>(dynamic_cast<Camera*>(created));
        if (created && !camera) {
            delete created;
        }
        return camera;
    }

    SimCaptureModule& Module() { return *m_Sim.CaptureModule(); }
    uint8_t Chip(uint8_t reg, uint32_t channel = 0) { return Module().ChipRegister(channel, reg); }
    // The chip's register writes since the last call, register by register.
    std::vector<std::pair<uint8_t, uint8_t>> Writes(uint32_t channel = 0) {
        return Module().TakeChipWrites(channel);
    }

    SimRedezeDevice m_Sim;
    SimUdpFrontEnd m_Front;
    std::unique_ptr<SimDecoderImageSource> m_Source;
    std::unique_ptr<SimGvspSender> m_Sender;
    KvGrabber m_Grabber;
};

// One frame grabbed through the camera, as the camera's format sizes it.
struct GrabbedFrame {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    std::vector<uint8_t> m_Data;
};

inline GrabbedFrame GrabOne(KvCameraInterface& camera) {
    GrabbedFrame frame;
    KvImageBuffer buffer(1, 1, KvPixelID::GRAY8);
    EXPECT_EQ(camera.SetupBuffer(&buffer), KvCode::OK) << camera.GetInfoString().str();
    EXPECT_EQ(camera.Grab(0, &buffer), KvCode::OK) << camera.GetInfoString().str();
    KvReadSlot slot;
    if (buffer.GetNextFilledBuffer(slot, 5000) != KvCode::OK) {
        ADD_FAILURE() << "no frame";
        return frame;
    }
    frame.m_nWidth = slot.m_Info.GetWidth();
    frame.m_nHeight = slot.m_Info.GetHeight();
    const auto* bytes = static_cast<const uint8_t*>(slot.m_pData);
    frame.m_Data.assign(bytes, bytes + slot.m_Info.GetImageSize());
    buffer.ReleaseBuffer(slot.m_nSlot);
    return frame;
}
