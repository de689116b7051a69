// Tessary's connection page against kvsim's ZE Redeze and GigE Vision camera
// and against another party's camera: the GenApi box and its setting, the
// GenApi notice, the camera made through the registry, Test connection and
// the Configure button. Addresses 127.0.171.1 to .9.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include "KvAppCommands.h"
#include "KvCameraInterface.h"
#include "KvGrabber.h"
#include "KvGigEVisionDevice.h"
#include "KvSettings.h"
#include "SimKvsim.h"
#include "TessaryFixture.h"
#include "TipDlg.h"

using D = KvDeviceDlg;

namespace {

class TessaryConnection : public TessaryFixture {
protected:
    QCheckBox* GenApiBox() const { return KvFindControl<QCheckBox>(m_pPage, D::ID_USE_GENICAM); }

    // Connect; the GenApi notice, when it comes, is answered with the box
    // "Don't show this message again" as given. Returns whether it came.
    bool ConnectAnsweringNotice(bool dontShowAgain) {
        // Polled from the event loop the notice's exec() runs; only the
        // notice is answered, and the watch ends with the click.
        bool noticed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* notice = qobject_cast<TipDlg*>(QApplication::activeModalWidget());
            if (!notice || !notice->isVisible()) {
                return;
            }
            noticed = true;
            EXPECT_EQ(notice->windowTitle(), "Tessary");
            auto* box = KvFindControl<QCheckBox>(notice, TipDlg::ID_DONT_SHOW_AGAIN);
            EXPECT_FALSE(box->isChecked());
            box->setChecked(dontShowAgain);
            EXPECT_TRUE(KvClick(notice, 1));
        });
        watch.start(10);
        EXPECT_TRUE(KvClick(m_pPage, D::ID_CONNECT));
        watch.stop();
        return noticed;
    }
};

}  // namespace

TEST_F(TessaryConnection, AKovraCameraBehindAZeRedezeConnectsThroughTheCameraRegistry) {
    SimKvsim sim("127.0.171.1", {"--model", "VKR-Q2"});
    StartApp();
    EXPECT_FALSE(GenApiBox()->isVisibleTo(m_pPage)) << "\"Enable GenAPI\" is off";
    Detect("127.0.171.1");
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "VKR-Q2");
    EXPECT_FALSE(GenApiBox()->isChecked());
    EXPECT_FALSE(GenApiBox()->isEnabled());

    // The notice comes before the connection, which goes on whatever the
    // answer; asked not to come again, it stays away.
    EXPECT_TRUE(ConnectAnsweringNotice(true));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
    ASSERT_NE(m_pApp->GetDeviceSet()->camera(), nullptr);
    EXPECT_EQ(Field(D::ID_STATUS), "Connected to device...");
    EXPECT_EQ(m_pApp->Store().GetInt("", "ShowTips", -1), 1);
    EXPECT_TRUE(KvFindCommand(m_pApp->GetSheet(), KvCmd::RESET_CAMERA)->isEnabled());

    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::TEST_CONNECTION));
    EXPECT_EQ(LastText(), "The ZE Redeze is powered and connected to the Ethernet network.");

    // The camera reset is asked first, then passed to the camera.
    m_Boxes.QueueAnswer(KvID::NO);
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::RESET_CAMERA));
    EXPECT_EQ(LastText(),
              "The camera reset command has effect only if the current camera module\nor GigE "
              "Vision module has implemented it.\n\nPlease note that there can be no effects to "
              "the camera reset command.\n\nContinue?");

    m_Boxes.QueueAnswer(KvID::YES);
    ASSERT_TRUE(KvClick(m_pPage, D::ID_DISCONNECT));
    Detect("127.0.171.1");
    EXPECT_FALSE(ConnectAnsweringNotice(false));
    EXPECT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
}

TEST_F(TessaryConnection, TheNoticeComesAgainUntilTheUserAsksItNotTo) {
    SimKvsim sim("127.0.171.2", {"--model", "VKR-R1"});
    StartApp();
    Detect("127.0.171.2");
    EXPECT_TRUE(ConnectAnsweringNotice(false));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
    EXPECT_EQ(m_pApp->Store().GetInt("", "ShowTips", -1), 0);
    m_pPage->Disconnect(false);
    Detect("127.0.171.2");
    EXPECT_TRUE(ConnectAnsweringNotice(false));
}

TEST_F(TessaryConnection, AGigEVisionCameraNeedsTheGenApiSetting) {
    SimKvsim sim("127.0.171.3", {"--gige"});
    // Without the setting the path is not offered at all.
    StartApp();
    Detect("127.0.171.3");
    EXPECT_FALSE(GenApiBox()->isChecked());
    EndApp();

    Store("Enable GenAPI", 1);
    StartApp();
    EXPECT_TRUE(GenApiBox()->isVisibleTo(m_pPage));
    Detect("127.0.171.3");
    EXPECT_TRUE(GenApiBox()->isChecked()) << "no camera was identified behind it";
    EXPECT_FALSE(GenApiBox()->isEnabled());
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "Gigabit Ethernet Vision Protocol Device");
    EXPECT_FALSE(ConnectAnsweringNotice(true)) << "the setting suppresses the notice";
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
    EXPECT_NE(m_pApp->GetDeviceSet()->gevDevice(), nullptr);
    EXPECT_TRUE(m_pApp->GetSheet()->GetButton(KvCmd::CONFIGURE)->isEnabled());
    EXPECT_FALSE(KvFindCommand(m_pApp->GetSheet(), KvCmd::RESET_CAMERA)->isEnabled());
}

TEST_F(TessaryConnection, AnotherPartysCameraConnectsThroughTheGigEVisionDevice) {
    constexpr const char* PEER = "127.0.171.9";
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimAddLoopbackAddress(PEER)) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess peer;
    ASSERT_TRUE(peer.Start({"arv-fake-gv-camera-0.8", "-i", PEER}));
    Store("Enable GenAPI", 1);
    StartApp();
    Detect(PEER);
    EXPECT_TRUE(GenApiBox()->isChecked());
    ConnectAnsweringNotice(false);
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
    EXPECT_NE(m_pApp->GetDeviceSet()->gevDevice(), nullptr);
    EXPECT_TRUE(m_pApp->GetDeviceSet()->GetDevice()->IsConnected());
}

TEST_F(TessaryConnection, InMediumModeTwoDevicesCarryOneStandardCameraLinkCamera) {
    SimKvsim first("127.0.171.5", {"--model", "VKR-Q1"});
    SimKvsim second("127.0.171.6", {"--model", "VKR-Q1"});
    Store("Medium Mode", 1);
    Store("ShowTips", 1);
    StartApp();
    EXPECT_EQ(m_pApp->GetSheet()->windowTitle(), "Tessary - Camera Link Medium Mode");

    // The two halves are picked one after the other.
    QStringList titles;
    KvWhenModal([&titles](QDialog* dialog) {
        titles << dialog->windowTitle();
        EXPECT_TRUE(KvPickDevice(dialog, "127.0.171.5"));
        KvWhenModal([&titles](QDialog* next) {
            titles << next->windowTitle();
            EXPECT_TRUE(KvPickDevice(next, "127.0.171.6"));
        });
    });
    ASSERT_TRUE(KvClick(m_pPage, D::ID_DETECT));
    KvPumpEvents();
    EXPECT_EQ(titles, (QStringList{"ZE Redeze Selection - Medium mode - 1 of 2",
                                   "ZE Redeze Selection - Medium mode - 2 of 2"}));
    KvConfig& config = m_pApp->mConfig;
    ASSERT_EQ(config.GetDeviceCount(), 2u);
    KvString ip;
    config.GetParameter(KvConfigParam::IP_ADDRESS, ip);
    EXPECT_EQ(ip, "[127.0.171.5]") << "the first device's entry is the current one";
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "Standard CameraLink Camera");
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_SELECT));

    ASSERT_TRUE(KvClick(m_pPage, D::ID_CONNECT));
    DeviceSet* set = m_pApp->GetDeviceSet();
    ASSERT_NE(set, nullptr) << LastText();
    ASSERT_NE(set->camera(), nullptr);
    ASSERT_EQ(set->GetGrabber()->GetDeviceCount(), 2u);
    EXPECT_TRUE(set->GetGrabber()->GetDevice(0)->IsConnected());
    EXPECT_TRUE(set->GetGrabber()->GetDevice(1)->IsConnected());

    m_pPage->Disconnect(false);
    EXPECT_EQ(config.GetDeviceCount(), 0u) << "both entries go";
}
