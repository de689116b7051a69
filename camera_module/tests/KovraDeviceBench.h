#pragma once
// The whole path: a simulated ZE Redeze with a Kovra camera on its console,
// served on a loopback address in this process, a grabber connected to it
// through the real protocol, and camera objects created on that grabber
// through the registry. Runs inside scripts/netns.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvGrabber.h"
#include "SimRedezeDevice.h"
#include "SimUdpFrontEnd.h"
#include "VarkelKovraModels.h"

struct KovraDeviceBench {
    KovraDeviceBench(const std::string& address, const std::string& model, bool color = false)
        : m_sAddress(address), m_Sim(Options(address, model, color)), m_Front(m_Sim.Device()) {
        std::string error;
        EXPECT_TRUE(m_Sim.StartInterrupts(address, error)) << error;
        EXPECT_TRUE(m_Front.Start(address, Gvcp::PORT, error)) << error;
        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
        EXPECT_EQ(m_Grabber.Connect(config), KvCode::OK) << m_Grabber.GetInfoString().str();
    }
    ~KovraDeviceBench() { m_Grabber.Disconnect(); }

    static SimRedezeOptions Options(const std::string& address, const std::string& model,
                                    bool color) {
        SimRedezeOptions options;
        options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        options.m_sModel = model;
        options.m_Camera.m_bColor = color;
        return options;
    }

    // A command line straight to the simulated camera, as if typed on its
    // own console before the host looks at it.
    void Type(const std::string& line) {
        const std::string reply = m_Sim.WithCamera([&](KvSimKovraCamera& camera) {
            camera.Write(line + "\r");
            camera.Advance(std::chrono::seconds(1));
            return camera.ReadAll();
        });
        EXPECT_EQ(reply.find("rror"), std::string::npos) << line << ": " << reply;
    }

    std::unique_ptr<VarkelKovra> Create(const std::string& model) {
        KvCameraRegistry registry;
        KvCameraInterface* created = nullptr;
        EXPECT_EQ(registry.CreateCamera(model.c_str(), created, &m_Grabber), KvCode::OK)
            << registry.GetInfoString().str();
        return std::unique_ptr<VarkelKovra>(dynamic_cast<VarkelKovra*>(created));
    }

    std::string m_sAddress;
    SimRedezeDevice m_Sim;
    SimUdpFrontEnd m_Front;
    KvGrabber m_Grabber;
};
