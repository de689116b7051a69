// A camera on a connection that only watches the device (a multicast slave)
// must not use the console. Runs inside scripts/netns; address 127.0.0.125.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvGrabber.h"
#include "SimUdpFrontEnd.h"
#include "VarkelKovra.h"

using namespace KvConfigParam;

TEST(KovraMulticastSlave, TextAccessIsRefusedWith19) {
    const std::string address = "127.0.0.125";
    SimGigEOptions options;
    options.m_Identity.m_nIp = *Gvcp::ParseIp(address);
    SimGigEDevice device(options);
    SimUdpFrontEnd frontEnd(device);
    std::string error;
    ASSERT_TRUE(frontEnd.Start(address, Gvcp::PORT, error)) << error;

    KvConfig config;
    ASSERT_EQ(config.AddDevice(), KvCode::OK);
    config.SetParameter(IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(ANSWER_TIMEOUT, int64_t{150});
    config.SetParameter(MULTI_TARGET_MODE, int64_t{1});
    config.SetParameter(MASTER, int64_t{0});
    KvGrabber grabber;
    ASSERT_EQ(grabber.Connect(config), KvCode::OK) << grabber.GetInfoString().str();

    KvCameraRegistry registry;
    KvCameraInterface* created = nullptr;
    ASSERT_EQ(registry.CreateCamera("VKR-Q1", created, &grabber), KvCode::OK);
    std::unique_ptr<KvCameraInterface> camera(created);
    EXPECT_EQ(camera->GetErrorInfo(), KvCode::OK) << "a slave still gets a usable object";

    KvString value;
    EXPECT_EQ(camera->GetParameter(KvString("Shutter Time"), value), KvCode::MULTICAST_SLAVE);
    EXPECT_EQ(camera->SetParameter(KvString("Shutter Time"), KvString("100")),
              KvCode::MULTICAST_SLAVE);
    int64_t shutter = 0;
    camera->GetParameter(KvString("Shutter Time"), shutter);
    EXPECT_EQ(shutter, 50) << "model defaults only";

    // The setting sets and the reset are refused at once: no command, and no
    // read-back of a console the slave may not use (it would find nothing to
    // read and report every field as unread).
    auto* kovra = dynamic_cast<VarkelKovra*>(camera.get());
    ASSERT_NE(kovra, nullptr);
    EXPECT_EQ(kovra->LoadFrom(1), KvCode::MULTICAST_SLAVE);
    EXPECT_EQ(kovra->SaveTo(2), KvCode::MULTICAST_SLAVE);
    EXPECT_EQ(kovra->ResetCamera(), KvCode::MULTICAST_SLAVE);
    EXPECT_TRUE(kovra->GetUnreadReplies().empty());

    // A changed parameter is not pushed: the push sends nothing and answers 0.
    ASSERT_EQ(kovra->SetParameter(KvString("Trigger Duration"), int64_t{9}), KvCode::OK);
    std::vector<std::string> sent;
    EXPECT_EQ(kovra->PushChanges(
                  [&](const char* command, unsigned long) {
                      sent.emplace_back(command);
                      return KvCode::OK;
                  },
                  [&](int64_t) {
                      sent.emplace_back("GPIO program");
                      return KvCode::OK;
                  }),
              KvCode::OK);
    EXPECT_EQ(sent, std::vector<std::string>{});
    grabber.Disconnect();
}
