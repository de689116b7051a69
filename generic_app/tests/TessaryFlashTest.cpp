// Tessary's save-to-flash dialog against kvsim's ZE Redeze: a pair of
// radios per choice, and in the GigE Vision modes only what the firmware
// the device reports can keep. Addresses 127.0.163.21 to .29.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QRadioButton>
#include <ostream>

#include "KvAppCommands.h"
#include "KvDevice.h"
#include "KvDeviceUtilityDialogs.h"
#include "SimKvsim.h"
#include "TessaryFixture.h"

using F = FlashConfigDialog;

namespace {

struct RadioState {
    bool m_bYes;      // the first radio of the pair is chosen
    bool m_bEnabled;  // the user may change it
};

class TessaryFlash : public TessaryFixture {
protected:
    void Connect(const QString& ip) {
        Store("ShowTips", 1);
        StartApp();
        DetectAndConnect(ip);
    }

    // Opens the dialog and reads its four pairs (IP, name, configuration,
    // state); then chooses the radios given and saves, or cancels.
    std::vector<RadioState> OpenFlash(const std::vector<int>& choose, bool save) {
        std::vector<RadioState> states;
        KvWhenModal([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Save to ZE Redeze's Flash Memory");
            for (const int first :
                 {F::ID_IP_RADIOS, F::ID_NAME_RADIOS, F::ID_CONFIG_RADIOS, F::ID_STATE_RADIOS}) {
                auto* yes = KvFindControl<QRadioButton>(dialog, first);
                auto* no = KvFindControl<QRadioButton>(dialog, first + 1);
                EXPECT_NE(yes->isChecked(), no->isChecked()) << first;
                EXPECT_EQ(yes->isEnabled(), no->isEnabled()) << first;
                states.push_back({yes->isChecked(), yes->isEnabled()});
            }
            for (const int id : choose) {
                EXPECT_TRUE(KvClick(dialog, id)) << id;
            }
            EXPECT_EQ(KvFindControl<QAbstractButton>(dialog, 1)->text(), "Save");
            KvClick(dialog, save ? 1 : 2);
        });
        EXPECT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::SAVE_TO_FLASH));
        return states;
    }
};

bool operator==(const RadioState& a, const RadioState& b) {
    return a.m_bYes == b.m_bYes && a.m_bEnabled == b.m_bEnabled;
}
std::ostream& operator<<(std::ostream& out, const RadioState& s) {
    return out << (s.m_bYes ? "yes" : "no") << (s.m_bEnabled ? "" : " (fixed)");
}

}  // namespace

TEST_F(TessaryFlash, TheGigEVisionModesKeepOnlyWhatTheFirmwareCanKeep) {
    constexpr RadioState FREE{true, true};
    constexpr RadioState DEFAULT_ONLY{false, false};
    const struct {
        const char* m_pAddress;
        const char* m_pVersion;
        int64_t m_nMode;  // of the configuration entry
        std::vector<RadioState> m_Expected;
    } cases[] = {
        {"127.0.163.21", "1.0.0", KvCommunicationMode::REDEZE_SOCKETS, {FREE, FREE, FREE, FREE}},
        {"127.0.163.22",
         "1.0.0",
         KvCommunicationMode::GIGE_VISION_SOCKETS,
         {FREE, FREE, DEFAULT_ONLY, DEFAULT_ONLY}},
        {"127.0.163.23",
         "1.20.4",
         KvCommunicationMode::GIGE_VISION_DRIVER,
         {FREE, FREE, DEFAULT_ONLY, DEFAULT_ONLY}},
        {"127.0.163.24",
         "1.21",
         KvCommunicationMode::GIGE_VISION_SOCKETS,
         {FREE, FREE, FREE, DEFAULT_ONLY}},
        {"127.0.163.25",
         "2.3 beta",
         KvCommunicationMode::GIGE_VISION_DRIVER,
         {FREE, FREE, FREE, DEFAULT_ONLY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pVersion);
        SimKvsim sim(c.m_pAddress, {"--device-version", c.m_pVersion});
        Connect(c.m_pAddress);
        ASSERT_EQ(m_pApp->mConfig.SetParameter(KvConfigParam::COMMUNICATION_MODE, c.m_nMode), 0u);
        EXPECT_EQ(OpenFlash({}, false), c.m_Expected);
        EndApp();
    }
}

TEST_F(TessaryFlash, EachPairsChoiceReachesTheDevice) {
    SimKvsim sim("127.0.163.26", {"--device-version", "1.21"});
    Connect("127.0.163.26");
    KvDevice& device = *m_pApp->GetDeviceSet()->GetDevice();
    int64_t major = 0, minor = 0;
    device.GetParameter(KvDeviceParam::FIRMWARE_MAJOR, major);
    device.GetParameter(KvDeviceParam::FIRMWARE_MINOR, minor);
    EXPECT_EQ(major * 100 + minor, 121) << "as the device reports it";
    ASSERT_EQ(m_pApp->mConfig.SetParameter(KvConfigParam::COMMUNICATION_MODE,
                                           KvCommunicationMode::REDEZE_SOCKETS),
              0u);

    // This device cannot keep its state: the state the dialog offers first
    // is refused with the device's reason, the default one is saved.
    OpenFlash({}, true);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(LastText(), device.GetInfoString().str());
    OpenFlash({F::ID_STATE_RADIOS + 1, F::ID_NAME_RADIOS + 1}, true);
    EXPECT_EQ(LastText(), "Device configuration was saved successfully!");
}
