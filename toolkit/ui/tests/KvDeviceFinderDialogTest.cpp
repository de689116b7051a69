// The detection dialog behind KvDeviceFinder::SelectDevice against kvsim:
// found by a broadcast on a network that can broadcast, and by a typed
// address where a broadcast cannot reach (loopback).
#include <gtest/gtest.h>

#include "KvDeviceFinderDialog.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"
#include "SimKvsim.h"
#include "SimPrivateSubnet.h"

// Skipped, with the reason, where no private subnet can be set up for broadcasting.
TEST(KvDeviceFinderDialog, ADeviceFoundByBroadcastIsChosen) {
    SimPrivateSubnet subnet("kvbui", 64);
    if (!subnet.Ready()) {
        GTEST_SKIP() << subnet.Why();
    }
    SimKvsim sim(subnet.Address(2), {"--model", "VKR-R2", "--name", "bench-2"});
    ASSERT_TRUE(sim.IsServing());
    KvInstallToolkitDialogs();
    // Armed before SelectDevice, which blocks in the modal dialog; false makes the pick broadcast
    // instead of typing the address.
    KvWhenModal([&](QDialog* dialog) {
        EXPECT_TRUE(KvPickDevice(dialog, QString::fromStdString(subnet.Address(2)), false));
    });
    KvDeviceFinder finder;
    KvDeviceRecord entry;
    ASSERT_EQ(finder.SelectDevice(entry, nullptr), KvCode::OK) << finder.GetInfoString().str();
    // The chosen address comes back in brackets.
    EXPECT_EQ(entry.m_sIp, "[" + subnet.Address(2) + "]");
    EXPECT_EQ(entry.m_sName, "bench-2");
    EXPECT_NE(entry.m_nId[0], 0) << "a ZE Redeze reports its camera's identification";
}

TEST(KvDeviceFinderDialog, ATypedAddressFindsADeviceNoBroadcastReaches) {
    SimKvsim sim("127.0.14.10", {"--gige"});
    ASSERT_TRUE(sim.IsServing());
    KvInstallToolkitDialogs();

    // Cancelled: nothing chosen.
    KvWhenModal([](QDialog* dialog) { KvClick(dialog, 2); });
    KvDeviceFinder finder;
    KvDeviceRecord entry;
    // Button 2 cancels, so the result is ABORTED and the record stays empty.
    EXPECT_EQ(finder.SelectDevice(entry, nullptr, "Pick the camera"), KvCode::ABORTED);
    EXPECT_TRUE(entry.m_sIp.IsEmpty());

    QString title;
    KvWhenModal([&](QDialog* dialog) {
        title = dialog->windowTitle();
        // Checked before picking: OK (id 1) stays disabled until a device is listed and chosen.
        EXPECT_FALSE(KvIsEnabled(dialog, 1)) << "OK needs a device";
        EXPECT_TRUE(KvPickDevice(dialog, "127.0.14.10"));
    });
    ASSERT_EQ(finder.SelectDevice(entry, nullptr, "Pick the camera"), KvCode::OK);
    EXPECT_EQ(title, "Pick the camera");
    EXPECT_EQ(entry.m_sIp, "[127.0.14.10]");
    // A zero first id word means no identification was reported.
    EXPECT_EQ(entry.m_nId[0], 0) << "a plain GigE Vision camera has no identification";
    EXPECT_FALSE(entry.m_sMac.IsEmpty());
}
