// The device utility commands against kvsim's ZE Redeze, driven by their
// windows: pulse generators and PLC bits read back from the device, save to
// flash kept across the device's restart and the simulator's, reset and
// find again (at the same address and at another one), and the
// serial link carrying the camera console to picocom.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <optional>
#include <regex>

#include "KvAppCommands.h"
#include "KvConnectedAppFixture.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "KvDeviceFinder.h"
#include "KvDeviceUtilityDialogs.h"
#include "KvGvcp.h"
#include "KvGvcpCodec.h"
#include "KvPropertySheet.h"
#include "SimPrivateSubnet.h"

using S = KvSignalDialog;
using G = KvGPIOControlPage;

TEST(KvDeviceUtilities, SerialSettingsAndNanosecondTexts) {
    const struct {
        KvSerialChoice m_Choice;
        const char* m_pText;
        uint32_t m_nPort;
    } serial[] = {
        {{}, "8N1-9600", 1},
        {{6, 0, 1, 1, 15}, "7O2-115200", 16},
        {{2, 1, 2, 0, 2}, "8E1-19200", 3},
    };
    for (const auto& s : serial) {
        EXPECT_EQ(KvSerialSettingsText(s.m_Choice), s.m_pText);
        EXPECT_EQ(KvSerialPortNumber(s.m_Choice), s.m_nPort);
    }
    const std::pair<uint64_t, const char*> grouped[] = {{0, "0"},
                                                        {30, "30"},
                                                        {999, "999"},
                                                        {1000, "1,000"},
                                                        {1966050, "1,966,050"},
                                                        {1000000000000ull, "1,000,000,000,000"}};
    for (const auto& [ns, text] : grouped) {
        EXPECT_EQ(KvGroupedNanoseconds(ns), text);
    }
}

namespace {

class KvDeviceUtilitiesTest : public KvConnectedAppFixture {
protected:
    void SetUp() override {
        KvConnectedAppFixture::SetUp();
        StartApp({KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection)});
    }
    KvDevice& Device() { return *m_pApp->GetDeviceSet()->GetDevice(); }
    QString Text(QWidget* window, int id) { return KvFindControl<QLineEdit>(window, id)->text(); }
    // The name of the one device the finder finds at the address, as anyone
    // on the network sees it; empty when there is not exactly one.
    static std::string NameFoundAt(const std::string& address) {
        KvDeviceFinder finder;
        std::vector<KvDeviceRecord> found;
        KvFindOptions options;
        options.m_Addresses = {address};
        const bool one = finder.Find(options, found) == KvCode::OK && found.size() == 1;
        return one ? found[0].m_sName.str() : std::string();
    }
};

}  // namespace

TEST_F(KvDeviceUtilitiesTest, PulseGeneratorsAndPlcBitsReachTheDevice) {
    SimKvsim sim("127.0.152.3");
    Connect("127.0.152.3", false);
    m_pApp->OnCommand(KvCmd::SIGNAL_DIALOG);
    QWidget* signal = m_pApp->GetToolWindow(KvCmd::SIGNAL_DIALOG);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->windowTitle(), "Pulse Generators");
    auto* selection = KvFindControl<QComboBox>(signal, S::ID_SELECTION);
    const uint32_t generators = Device().GetExtensionCountByType(KV_PULSE_GENERATOR_TYPE);
    ASSERT_GE(generators, 2u);
    ASSERT_EQ(selection->count(), static_cast<int>(generators));
    for (int i = 0; i < selection->count(); ++i) {
        EXPECT_EQ(selection->itemText(i), QStringLiteral("Pulse Generator #%1").arg(i));
    }

    // Typing edits the generator at once; the durations follow.
    selection->setCurrentIndex(1);
    KvType(signal, S::ID_GRANULARITY, "0");
    KvType(signal, S::ID_DELAY, "65535");
    KvType(signal, S::ID_WIDTH, "100");
    EXPECT_EQ(Text(signal, S::ID_DELAY_NS), "1,966,050");
    EXPECT_EQ(Text(signal, S::ID_WIDTH_NS), "3,000");
    EXPECT_EQ(Text(signal, S::ID_GRANULARITY_NS), "30");
    KvType(signal, S::ID_GRANULARITY, "9");
    EXPECT_EQ(Text(signal, S::ID_GRANULARITY_NS), "300");
    EXPECT_EQ(Text(signal, S::ID_WIDTH_NS), "30,000");
    ASSERT_TRUE(KvClick(signal, S::ID_PERIODIC));
    KvPulseGenerator read;
    ASSERT_EQ(KvReadPulseGenerator(Device(), 1, read), KvCode::OK)
        << Device().GetInfoString().str();
    EXPECT_EQ(read.m_nDelay, 65535u);
    EXPECT_EQ(read.m_nWidth, 100u);
    EXPECT_EQ(read.m_nGranularity, 9u);
    EXPECT_TRUE(read.m_bPeriodic);
    // Another generator keeps its own values, and shows them when chosen.
    ASSERT_EQ(KvReadPulseGenerator(Device(), 0, read), KvCode::OK);
    selection->setCurrentIndex(0);
    EXPECT_EQ(Text(signal, S::ID_DELAY), QString::number(read.m_nDelay));
    m_pApp->OnCommand(KvCmd::SIGNAL_DIALOG);
    EXPECT_TRUE(
        KvPumpUntil([&] { return m_pApp->GetToolWindow(KvCmd::SIGNAL_DIALOG) == nullptr; }));

    m_pApp->OnCommand(KvCmd::GPIO_CONTROL);
    QWidget* plc = m_pApp->GetToolWindow(KvCmd::GPIO_CONTROL);
    ASSERT_NE(plc, nullptr);
    EXPECT_EQ(plc->windowTitle(), "PLC Control Bits");
    EXPECT_FALSE(KvIsEnabled(plc, G::ID_DEVICE_VALUE + 2));
    EXPECT_FALSE(KvIsEnabled(plc, G::ID_INPUT));
    ASSERT_TRUE(KvClick(plc, G::ID_SET_VALUE + 2));
    KvPlcState state;
    ASSERT_EQ(KvReadPlcState(Device(), state), KvCode::OK);
    EXPECT_EQ(state.m_nControlBits & 0xF, 0b0100);
    EXPECT_TRUE(KvPumpUntil([&] {
        return KvFindControl<QCheckBox>(plc, G::ID_DEVICE_VALUE + 2)->isChecked();
    })) << "the window shows the device's bits";
    ASSERT_TRUE(KvClick(plc, G::ID_SET_VALUE + 2));
    KvDeviceExtension* bits = Device().GetExtension(KV_PLC_CONTROL_EXTENSION);
    uint16_t setMask = 99;
    uint16_t clearMask = 99;
    bits->GetParameter(0, setMask);
    bits->GetParameter(1, clearMask);
    EXPECT_EQ(setMask, 0);
    EXPECT_EQ(clearMask, 4);
    ASSERT_EQ(KvReadPlcState(Device(), state), KvCode::OK);
    EXPECT_EQ(state.m_nControlBits & 0xF, 0);

    // The close box ends the window like the command; a disconnect closes
    // the windows before the device goes.
    plc->close();
    EXPECT_TRUE(KvPumpUntil([&] { return m_pApp->GetToolWindow(KvCmd::GPIO_CONTROL) == nullptr; }));
    m_pApp->OnCommand(KvCmd::GPIO_CONTROL);
    m_pApp->OnCommand(KvCmd::SIGNAL_DIALOG);
    ASSERT_NE(m_pApp->GetToolWindow(KvCmd::GPIO_CONTROL), nullptr);
    m_pApp->DeleteDeviceSet();
    EXPECT_EQ(m_pApp->GetToolWindow(KvCmd::GPIO_CONTROL), nullptr);
    EXPECT_EQ(m_pApp->GetToolWindow(KvCmd::SIGNAL_DIALOG), nullptr);
}

TEST_F(KvDeviceUtilitiesTest, FlashKeepsTheNameAcrossAResetAndTheDeviceIsFoundAgain) {
    SimKvsim sim("127.0.152.4", {"--name", "factory"});
    Connect("127.0.152.4", false);
    QAction* flash = KvFindCommand(m_pApp->GetSheet(), KvCmd::SAVE_TO_FLASH);
    EXPECT_TRUE(flash->isEnabled()) << "the device keeps groups in its flash";
    ASSERT_EQ(Device().SetParameter(KvDeviceParam::DEVICE_NAME, KvString("bench-7")), KvCode::OK);

    // This device cannot keep its state: asked to, it says so and saves nothing.
    KvWhenModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Save device configuration to flash");
        const std::pair<int, bool> initial[] = {{FlashConfigDialog::ID_SAVE_IP, true},
                                                {FlashConfigDialog::ID_SAVE_NAME, true},
                                                {FlashConfigDialog::ID_SAVE_CONFIG, true},
                                                {FlashConfigDialog::ID_SAVE_STATE, false}};
        for (const auto& [id, checked] : initial) {
            EXPECT_EQ(KvFindControl<QCheckBox>(dialog, id)->isChecked(), checked) << id;
        }
        EXPECT_EQ(KvFindControl<QCheckBox>(dialog, FlashConfigDialog::ID_SAVE_STATE)->text(),
                  "Save state to flash.");
        KvClick(dialog, FlashConfigDialog::ID_SAVE_STATE);
        KvClick(dialog, 1);
    });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::SAVE_TO_FLASH));
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts().back(), "Device configuration was saved successfully!");
    EXPECT_EQ(Texts().back(), Device().GetInfoString().str());

    KvWhenModal([](QDialog* dialog) { KvClick(dialog, 1); });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::SAVE_TO_FLASH));
    EXPECT_EQ(Texts().back(), "Device configuration was saved successfully!");

    // Reset: the question, the wait dialog until the device answers again at
    // its address, and the connection made again.
    m_Boxes.QueueAnswer(KvID::YES);
    bool waited = false;
    KvWhenModal([&](QDialog* dialog) {
        waited = dialog->windowTitle() == "Resetting device";
        EXPECT_FALSE(KvFindControl(dialog, 1)->isVisible()) << "OK is the worker's";
    });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::RESET_IP_DEVICE));
    EXPECT_TRUE(waited);
    EXPECT_EQ(Texts()[Texts().size() - 1],
              "Resetting the device is equivalent to powering it off then on!\nYou will have to "
              "reconnect to it and possibly reset its IP address\n\nContinue?");
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << "reconnected";
    EXPECT_TRUE(Device().IsConnected());
    KvString ip;
    Device().GetParameter(KvDeviceParam::IP_ADDRESS, ip);
    EXPECT_EQ(ip, "[127.0.152.4]");

    // The name came back from the flash, as anyone on the network sees it.
    EXPECT_EQ(NameFoundAt("127.0.152.4"), "bench-7");
}

// What the device utility saves to flash is there when the simulator runs
// again on the same flash file, though its command line names the factory's.
TEST_F(KvDeviceUtilitiesTest, TheFlashOutlivesTheSimulatorsRestart) {
    const std::string flashFile = Path("redeze-flash.txt").toStdString();
    const std::vector<std::string> arguments = {"--name", "factory", "--flash", flashFile};
    std::optional<SimKvsim> sim(std::in_place, "127.0.165.2", arguments);
    ASSERT_TRUE(sim->IsServing());
    Connect("127.0.165.2", false);
    ASSERT_EQ(Device().SetParameter(KvDeviceParam::DEVICE_NAME, KvString("bench-8")), KvCode::OK);
    KvWhenModal([](QDialog* dialog) { KvClick(dialog, 1); });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::SAVE_TO_FLASH));
    EXPECT_EQ(Texts().back(), "Device configuration was saved successfully!");
    m_pApp->DeleteDeviceSet();

    ASSERT_TRUE(sim->m_Child.Signal(SIGTERM));
    ASSERT_TRUE(sim->m_Child.WaitForOutput("stopped by signal", std::chrono::seconds(20)));
    sim.emplace("127.0.165.2", arguments);
    ASSERT_TRUE(sim->IsServing());
    EXPECT_EQ(NameFoundAt("127.0.165.2"), "bench-8");
}

// A device that comes back from its reset at another address (the one its
// flash keeps, not the one it was given since) is found there by broadcast,
// and the reconnect gives it the configured address again.
TEST_F(KvDeviceUtilitiesTest, AResetDeviceIsFoundAgainAtAnotherAddress) {
    SimPrivateSubnet subnet("kvbreset", 160);
    if (!subnet.Ready()) {
        GTEST_SKIP() << "no broadcast network for this test: " << subnet.Why();
    }
    ASSERT_TRUE(subnet.AddDeviceAddress(3));
    const std::string flashed = subnet.Address(2);
    const std::string given = subnet.Address(3);
    SimKvsim sim(flashed, {"--mac", "02:4B:56:00:03:A0"});
    ASSERT_TRUE(sim.IsServing());
    {
        // Another program moved the device; its flash still says the first address.
        KvConfig config;
        ASSERT_EQ(config.AddDevice(), KvCode::OK);
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + given + "]"));
        config.SetParameter(KvConfigParam::MAC_ADDRESS, KvString("02-4B-56-00-03-A0"));
        KvDevice mover;
        ASSERT_EQ(mover.Connect(config, KvDevice::FLAG_SET_IP_ON_CONNECT), KvCode::OK)
            << mover.GetInfoString().str();
        mover.Disconnect();
    }
    Connect(QString::fromStdString(given), false);

    // A device that is never found keeps the wait dialog open until Cancel.
    m_Boxes.QueueAnswer(KvID::YES);
    bool cancelled = false;
    KvWhenModal([&](QDialog* dialog) {
        QTimer::singleShot(std::chrono::minutes(1), dialog, [&cancelled, dialog] {
            cancelled = true;
            KvClick(dialog, 2);
        });
    });
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::RESET_IP_DEVICE));
    ASSERT_FALSE(cancelled) << "the device was not found again";
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    EXPECT_TRUE(Device().IsConnected());
    KvString ip;
    Device().GetParameter(KvDeviceParam::IP_ADDRESS, ip);
    EXPECT_EQ(ip.str(), "[" + given + "]");
    uint32_t current = 0;
    ASSERT_EQ(Device().ReadRegister(Gvcp::Reg::CURRENT_IP, &current), KvCode::OK);
    EXPECT_EQ(Gvcp::FormatIp(current), given);
}

TEST_F(KvDeviceUtilitiesTest, TheSerialLinkCarriesTheCameraConsoleToPicocom) {
    if (!SimHaveProgram("picocom")) {
        GTEST_SKIP() << "picocom is not installed";
    }
    SimKvsim sim("127.0.152.5", {"--model", "VKR-S1"});
    Connect("127.0.152.5", false);
    KvWhenModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Serial Port Configuration");
        EXPECT_EQ(KvFindControl<QComboBox>(dialog, KvSerialConfigDialog::ID_BAUD)->currentText(),
                  "9600");
        EXPECT_EQ(KvFindControl<QComboBox>(dialog, KvSerialConfigDialog::ID_PORT)->count(), 16);
        KvFindControl<QComboBox>(dialog, KvSerialConfigDialog::ID_PORT)->setCurrentIndex(2);
        KvClick(dialog, 1);
    });
    m_pApp->OnCommand(KvCmd::SERIAL_LINK);
    ASSERT_TRUE(Device().IsSystemSerialPortEnabled()) << (Texts().empty() ? "" : Texts().back());
    const std::string pty = Device().GetSystemSerialPortName().str();
    ASSERT_TRUE(std::regex_match(pty, std::regex("/dev/pts/[0-9]+"))) << pty;
    int status = -1;
    const std::string out =
        SimRunProgram({"sh", "-c",
                       "picocom -q -b 9600 --exit-after 1500 --initstring \"$(printf 'gmn\\r')\" " +
                           pty + " </dev/null"},
                      status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("VKR-S1-GE-1M"), std::string::npos) << out;
    // The same command takes the link down again.
    m_pApp->OnCommand(KvCmd::SERIAL_LINK);
    EXPECT_FALSE(Device().IsSystemSerialPortEnabled());
}
