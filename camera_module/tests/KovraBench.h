#pragma once
// A simulated camera of one model (the console model itself, bytes in and
// out, its clock advanced by the test) beside the camera object of the same
// model, created through the registry from the loaded module.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "KvCameraRegistry.h"
#include "KvGrabber.h"
#include "KvSimKovraCamera.h"
#include "KvSimKovraModels.h"
#include "VarkelKovraModels.h"

using namespace std::chrono_literals;

// A simulated camera of a model and the camera object of the same model.
struct Bench {
    explicit Bench(const char* model, bool color = false)
        : m_Sim(*FindKovraModel(model), Options(color)) {
        KvCameraRegistry registry;
        KvCameraInterface* created = nullptr;
        EXPECT_EQ(registry.CreateCamera(model, created, &m_Grabber), KvCode::OK);
        m_pCamera.reset(dynamic_cast<VarkelKovra*>(created));
    }
    static KovraCameraOptions Options(bool color) {
        KovraCameraOptions options;
        options.m_nBaudRate = 0;  // bytes at once: no test here counts time
        options.m_bColor = color;
        return options;
    }
    // One command line to the model and everything it answered.
    std::string Exchange(const std::string& line) {
        m_Sim.Write(line + "\r");
        m_Sim.Advance(1s);
        return m_Sim.ReadAll();
    }
    void Set(const std::string& line) {
        const std::string reply = Exchange(line);
        ASSERT_EQ(reply.find("rror"), std::string::npos) << line << ": " << reply;
    }
    // What the camera object holds after reading the model's "gws".
    void ReadBack() {
        m_pCamera->StoreCameraName(VarkelKovra::QueryValue(Exchange("gmn"), "gmn"));
        m_pCamera->ParseWorkingSettings(Exchange("gws"));
        m_pCamera->ParseTriggerEdge(Exchange("gtr_e"));
    }
    // The stored values: reading through the repository would ask the
    // camera for the live ones, and this camera object has no connection.
    KvString Stored(const char* name) {
        uint32_t index = 0;
        EXPECT_EQ(m_pCamera->GetIndex(KvString(name), index), KvCode::OK) << name;
        KvParameterInfo info;
        m_pCamera->GetParameterInfo(index, info);
        return info.m_sValue;
    }
    int64_t Int(const char* name) { return std::stoll(Stored(name).str()); }
    double Real(const char* name) { return std::stod(Stored(name).str()); }
    int64_t Shadow(KovraRow row) { return m_pCamera->GetDescriptor(row).m_nShadow; }

    // The channel of the push: every command goes to the model, the time the
    // host would wait passes, and the reply is judged as the channel judges
    // it. The commands are kept in order.
    KovraCommandSender Sender() {
        return [this](const char* command, unsigned long delayMs) -> KvResult {
            m_Sent.push_back(command);
            m_Sim.Write(command);
            m_Sim.Advance(std::chrono::milliseconds(delayMs) + 100ms);
            const std::string reply = m_Sim.ReadAll();
            return m_pCamera->IsErrorResponse(reply.c_str()) ? KvCode::REFUSED : KvCode::OK;
        };
    }
    KovraGpioProgrammer Gpio() {
        return [this](int64_t program) -> KvResult {
            m_Programs.push_back(program);
            return KvCode::OK;
        };
    }
    KvResult Push() {
        m_Sent.clear();
        m_Programs.clear();
        return m_pCamera->PushChanges(Sender(), Gpio());
    }
    // The read-back as the camera object does it on construction.
    void Sync() {
        ReadBack();
        m_pCamera->DeriveImageFormat();
    }

    std::vector<std::string> m_Sent;
    std::vector<int64_t> m_Programs;

    KvSimKovraCamera m_Sim;
    KvGrabber m_Grabber;
    std::unique_ptr<VarkelKovra> m_pCamera;
};
