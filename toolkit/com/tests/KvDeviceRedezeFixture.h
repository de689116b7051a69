#pragma once
// A simulated ZE Redeze with a Kovra camera, served on a loopback address in
// this process, and a KvDevice connected to it with the control privilege.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "KvConfig.h"
#include "KvDevice.h"
#include "SimRedezeDevice.h"
#include "SimUdpFrontEnd.h"

struct RedezeFixture {
    explicit RedezeFixture(const std::string& address, SimRedezeOptions options = {})
        : m_sAddress(address), m_Sim(Prepare(options, address)), m_Front(m_Sim.Device()) {
        std::string error;
        EXPECT_TRUE(m_Sim.StartInterrupts(address, error)) << error;
        EXPECT_TRUE(m_Front.Start(address, Gvcp::PORT, error)) << error;
        EXPECT_EQ(Connect(m_Device), KvCode::OK) << m_Device.GetInfoString().str();
    }

    KvResult Connect(KvDevice& device, int64_t multiTarget = 0, int64_t master = 1) {
        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + m_sAddress + "]"));
        config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
        config.SetParameter(KvConfigParam::MULTI_TARGET_MODE, multiTarget);
        config.SetParameter(KvConfigParam::MASTER, master);
        return device.Connect(config);
    }

    // Sends the line with a carriage return and reads the reply the way the
    // camera module does: byte by byte until the line is silent for 50 ms.
    std::string Console(const std::string& line, int waitMs = 0) {
        const std::string bytes = line + "\r";
        EXPECT_EQ(m_Device.SendCommand(1, bytes.data(), static_cast<uint32_t>(bytes.size())),
                  KvCode::OK);
        if (waitMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        return ReadUntilSilent(50);
    }

    std::string ReadUntilSilent(uint32_t silenceMs) {
        std::string reply;
        for (;;) {
            char byte = 0;
            uint32_t size = 1;
            if (m_Device.ReceiveAnswer(1, &byte, &size, silenceMs) != KvCode::OK) {
                EXPECT_EQ(size, 0u);
                return reply;
            }
            reply += byte;
        }
    }

    static SimRedezeOptions Prepare(SimRedezeOptions options, const std::string& address) {
        options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        return options;
    }

    std::string m_sAddress;
    SimRedezeDevice m_Sim;
    SimUdpFrontEnd m_Front;
    KvDevice m_Device;
};
