// The connection page against kvsim and another party's camera: found,
// identified, connected along both paths and grabbing; its failures with the
// messages the page shows; its option dialogs.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>

#include "KvAppCommands.h"
#include "KvAppFixture.h"
#include "KvCameraInterface.h"
#include "KvChannel.h"
#include "KvConnectionDialogs.h"
#include "KvDevice.h"
#include "KvDialogHook.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPropertySheet.h"
#include "KvSettings.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"
#include "SimKvsim.h"

using D = KvDeviceDlg;

namespace {

// Stands for a page that is built elsewhere; the framework only places it.
class PlacedPage : public KvAppPage {
public:
    PlacedPage(KvApp& app, const QString& caption) : KvAppPage(app, caption) {}
};
// The caption is a template argument of type const char*, so it has to name an object with
// linkage; that is why the captions below are namespace-scope arrays, not string literals.
template <const char* CAPTION>
class NamedPage : public PlacedPage {
public:
    explicit NamedPage(KvApp& app) : PlacedPage(app, CAPTION) {}
};
constexpr char ACQUISITION[] = "Acquisition";
constexpr char TRIGGERING[] = "Triggering";
constexpr char CONFIGURATOR[] = "Kovra Configurator";
constexpr char DIAGNOSTIC[] = "Diagnostic";

class KvDeviceDlgTest : public KvAppFixture {
protected:
    void SetUp() override { KvInstallToolkitDialogs(); }

    // The KovraGEV pages that exist, with the configurator's two.
    void StartApp(const QStringList& args = {}) {
        // Triggering and Configurator are the two entries marked true, and they are the pages the
        // GenICam path removes from the sheet.
        m_pApp = MakeApp({KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
                          KvMakePageEntry<NamedPage<ACQUISITION>>(KvPageRole::Acquisition),
                          KvMakePageEntry<NamedPage<TRIGGERING>>(KvPageRole::Triggering, true),
                          KvMakePageEntry<NamedPage<CONFIGURATOR>>(KvPageRole::Configurator, true),
                          KvMakePageEntry<NamedPage<DIAGNOSTIC>>(KvPageRole::Diagnostic)});
        m_pApp->Start(args);
        // The cast gives null if the connection page is not a KvDeviceDlg.
        m_pPage = dynamic_cast<KvDeviceDlg*>(m_pApp->GetPage(KvPageRole::Connection));
    }

    void Detect(const QString& ip) {
        // The pick handler is queued before Detect is clicked, because detection opens a modal
        // list of found devices.
        KvWhenModal([ip](QDialog* dialog) { EXPECT_TRUE(KvPickDevice(dialog, ip)); });
        ASSERT_TRUE(KvClick(m_pPage, D::ID_DETECT));
        // Pending events are processed so that the fields are filled before the test reads them.
        KvPumpEvents();
    }

    QString Field(int id) const { return KvFindControl<QLineEdit>(m_pPage, id)->text(); }
    bool Checked(int id) const { return KvFindControl<QRadioButton>(m_pPage, id)->isChecked(); }

    // Captions come in sheet order, so the comparisons also check where the removed pages come
    // back.
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < m_pApp->GetSheet()->GetPageCount(); ++i) {
            captions << m_pApp->GetSheet()->GetPage(i)->GetCaption();
        }
        return captions;
    }

    // Frames of channel 0 into the application's queue, counted, then stopped.
    void GrabSomeFrames(KvPerfMonitor& monitor) {
        DeviceSet* set = m_pApp->GetDeviceSet();
        ASSERT_NE(set, nullptr);
        ASSERT_GE(set->GetChannelCount(), 1u);
        KvImageBuffer* queue = m_pApp->GetImageBuffer(0);
        // The buffer is set up for channel 0 before grabbing starts; the info string explains
        // either failure.
        ASSERT_EQ(set->SetupBuffer(*queue, 0), KvCode::OK) << set->GetInfoString().str();
        ASSERT_EQ(set->StartGrabbing(0, *queue, 0), KvCode::OK) << set->GetInfoString().str();
        // Waits for at least three images on the monitor, then checks that grabbing both starts
        // and stops.
        EXPECT_TRUE(KvPumpUntil([&] { return monitor.GetImageCount() >= 3; }))
            << monitor.GetImageCount() << " images";
        EXPECT_TRUE(set->IsGrabbing(0));
        EXPECT_EQ(set->StopGrabbing(0), KvCode::OK);
        EXPECT_FALSE(set->IsGrabbing(0));
    }

    void Disconnect() {
        // YES answers the "Disconnect?" question. Afterwards the page fields and the configuration
        // are cleared.
        m_Boxes.QueueAnswer(KvID::YES);
        ASSERT_TRUE(KvClick(m_pPage, D::ID_DISCONNECT));
        EXPECT_EQ(Texts().back(), "Disconnect?");
        EXPECT_EQ(m_pApp->GetDeviceSet(), nullptr);
        EXPECT_EQ(Field(D::ID_STATUS), "Not connected...");
        EXPECT_EQ(Field(D::ID_IP_ADDRESS), "");
        EXPECT_EQ(m_pApp->mConfig.GetDeviceCount(), 0u);
    }

    // Drops a configuration file on the page, as a file manager does.
    void Drop(const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // The enter event must be accepted before a drop is sent. sendEvent delivers both
        // synchronously, so acceptance can be checked at once.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPage, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the page takes files";
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPage, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    std::unique_ptr<KvApp> m_pApp;
    KvDeviceDlg* m_pPage = nullptr;
};

}  // namespace

TEST_F(KvDeviceDlgTest, AZeRedezeIsFoundIdentifiedConnectedAndGrabs) {
    // The device reports a camera of the family whose index no module knows:
    // only the console's answer names the model.
    SimKvsim sim("127.0.14.20", {"--model", "VKR-R3", "--color", "--camera-id", "1,99"});
    StartApp();
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_CONNECT));
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_SELECT));
    Detect("127.0.14.20");

    EXPECT_EQ(Field(D::ID_IP_ADDRESS), "127.0.14.20");
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "VKR-R3") << "identified over the console";
    EXPECT_EQ(Field(D::ID_COMMUNICATION_MODE), "GigE Vision Sockets");
    EXPECT_TRUE(Field(D::ID_MAC_ADDRESS).contains(" : "));
    EXPECT_TRUE(KvIsEnabled(m_pPage, D::ID_USE_CONFIGURATOR));
    EXPECT_TRUE(KvIsEnabled(m_pPage, D::ID_USE_GENICAM));
    EXPECT_TRUE(Checked(D::ID_USE_CONFIGURATOR));
    // A detected device marks the page as modified, which enables Connect.
    EXPECT_TRUE(m_pPage->IsModified());
    EXPECT_TRUE(KvIsEnabled(m_pPage, D::ID_CONNECT));
    // The model's frames suggest the timing defaults: 4147200 bytes in
    // 1440-byte packets within 5000 ms.
    EXPECT_EQ(m_pApp->Settings().m_nFirstPacketTimeout, 20u);
    EXPECT_EQ(m_pApp->Settings().m_nPacketTimeout, 4959u);

    // The GenICam node tree takes the configurator's pages out, and they come
    // back in their places.
    const QStringList all{"Connection", ACQUISITION, TRIGGERING, CONFIGURATOR, DIAGNOSTIC};
    EXPECT_EQ(Captions(), all);
    // Choosing GenICam removes Triggering and the configurator page and shows the generic type
    // name. Choosing the configurator again puts both back in their places with the model name.
    ASSERT_TRUE(KvClick(m_pPage, D::ID_USE_GENICAM));
    EXPECT_EQ(Captions(), (QStringList{"Connection", ACQUISITION, DIAGNOSTIC}));
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "Gigabit Ethernet Vision Protocol Device");
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_SELECT));
    ASSERT_TRUE(KvClick(m_pPage, D::ID_USE_CONFIGURATOR));
    EXPECT_EQ(Captions(), all);
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "VKR-R3");

    ASSERT_TRUE(KvClick(m_pPage, D::ID_CONNECT));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    KvCameraInterface* camera = m_pApp->GetDeviceSet()->camera();
    ASSERT_NE(camera, nullptr) << "made through the camera registry";
    KvString name;
    camera->GetParameter(KvCameraParam::CAMERA_NAME, name);
    EXPECT_TRUE(name.Contains("VKR-R3")) << name.str();
    EXPECT_EQ(Field(D::ID_STATUS), "Connected to device...");
    // A successful connect clears the modified state and locks detection and the path choice.
    EXPECT_FALSE(m_pPage->IsModified());
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_DETECT));
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_USE_GENICAM));
    EXPECT_TRUE(KvIsEnabled(m_pPage, D::ID_DISCONNECT));
    EXPECT_TRUE(KvFindCommand(m_pApp->GetSheet(), KvCmd::RECONNECT)->isEnabled());
    EXPECT_TRUE(Texts().empty()) << Texts().front();

    GrabSomeFrames(*camera->GetPerformanceMonitor());

    // Reconnect and Test connection work on the connection that is there.
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::RECONNECT));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::TEST_CONNECTION));
    EXPECT_EQ(Texts().back(), "Connection to device was successful!");
    Disconnect();
}

TEST_F(KvDeviceDlgTest, APlainGigEVisionCameraTakesTheGenICamPath) {
    SimKvsim sim("127.0.14.21", {"--gige"});
    StartApp();
    Detect("127.0.14.21");
    EXPECT_EQ(Field(D::ID_CAMERA_TYPE), "Gigabit Ethernet Vision Protocol Device");
    EXPECT_TRUE(Checked(D::ID_USE_GENICAM));
    EXPECT_FALSE(KvIsEnabled(m_pPage, D::ID_USE_CONFIGURATOR)) << "no camera identification";
    EXPECT_EQ(Captions(), (QStringList{"Connection", ACQUISITION, DIAGNOSTIC}));

    // The sheet's Apply connects the page that was changed, and the option
    // leads on to the acquisition page.
    m_pApp->Settings().m_bAcquisitionAfterConnect = true;
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvPropertySheet::ID_APPLY));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    EXPECT_EQ(m_pApp->GetSheet()->GetActivePage(), m_pPage) << "Apply stays on the page";
    m_Boxes.QueueAnswer(KvID::YES);
    ASSERT_TRUE(KvClick(m_pPage, D::ID_DISCONNECT));
    Detect("127.0.14.21");
    ASSERT_TRUE(KvClick(m_pPage, D::ID_CONNECT));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    EXPECT_EQ(m_pApp->GetSheet()->GetActivePage(), m_pApp->GetPage(KvPageRole::Acquisition));
    KvGigEVisionDevice* device = m_pApp->GetDeviceSet()->gevDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(KvIsEnabled(m_pApp->GetSheet(), KvCmd::GENICAM));
    EXPECT_FALSE(KvFindCommand(m_pApp->GetSheet(), KvCmd::COLOR_ADJUSTMENTS)->isEnabled());
    GrabSomeFrames(device->GetPerformanceMonitor(KvChannel(0)));

    // The device's configuration sheet: the settings count as changed only
    // when it ended with OK, and a channel that grabbed grabs again.
    DeviceSet* set = m_pApp->GetDeviceSet();
    // Grabbing is started before the sheet is opened, to check that the channel grabs again
    // afterwards.
    ASSERT_EQ(set->StartGrabbing(0, *m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvCmd::GENICAM));
    // With no handler registered for the sheet, the command only reports that no interface is
    // there.
    EXPECT_EQ(Texts().back(), "No interface available") << "until the sheet is provided";
    KvResult answer = KvCode::ABORTED;
    // The handler captures answer by reference, so changing answer below changes what the next
    // opening returns.
    KvDialogHandlerScope sheet(KV_DIALOG_GIGE_SHEET, [&](const KvDialogRequest&) {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor over the sheet";
        return answer;
    });
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvCmd::GENICAM));
    // An ABORTED sheet leaves the configuration unmodified; only OK marks it changed.
    EXPECT_FALSE(m_pApp->IsConfigModified());
    answer = KvCode::OK;
    ASSERT_TRUE(KvClick(m_pApp->GetSheet(), KvCmd::GENICAM));
    EXPECT_TRUE(m_pApp->IsConfigModified());
    EXPECT_TRUE(set->IsGrabbing(0));
    EXPECT_EQ(set->StopGrabbing(0), KvCode::OK);

    // Queues larger than all the memory there is are started only when the
    // user agrees.
    struct sysinfo memory {};
    ASSERT_EQ(sysinfo(&memory), 0);
    // Total physical memory is totalram times mem_unit, the unit sysinfo reports its sizes in.
    const uint64_t total = uint64_t{memory.totalram} * memory.mem_unit;
    const size_t frame = m_pApp->GetImageBuffer(0)->GetBufferSize();
    ASSERT_GT(frame, 0u);
    // total / frame + 1 frames need more than all of memory, so they are certainly past the 75%
    // limit.
    m_pApp->ApplyQueueSettings(static_cast<uint32_t>(total / frame + 1), false);
    m_Boxes.QueueAnswer(KvID::NO);
    // NO to the warning makes CheckQueueMemory return 1.
    EXPECT_EQ(m_pApp->CheckQueueMemory(), 1);
    EXPECT_EQ(Texts().back(),
              "The specified queue size exceeds 75% of the available physical memory!\n"
              "Continue anyway?");
    // A queue of 4 frames stays under the limit: 0 is returned and no box is shown.
    m_pApp->ApplyQueueSettings(4, false);
    const size_t shown = m_Boxes.Shown().size();
    EXPECT_EQ(m_pApp->CheckQueueMemory(), 0);
    EXPECT_EQ(m_Boxes.Shown().size(), shown);
    Disconnect();
}

TEST_F(KvDeviceDlgTest, AnotherPartysCameraConnectsThroughTheGigEVisionDevice) {
    constexpr const char* PEER = "127.0.14.30";
    // The test is skipped when the outside camera program is not installed or its loopback address
    // cannot be added.
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimAddLoopbackAddress(PEER)) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess peer;
    ASSERT_TRUE(peer.Start({"arv-fake-gv-camera-0.8", "-i", PEER}));
    StartApp();
    Detect(PEER);
    EXPECT_TRUE(Checked(D::ID_USE_GENICAM));
    ASSERT_TRUE(KvClick(m_pPage, D::ID_CONNECT));
    ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    KvGigEVisionDevice* device = m_pApp->GetDeviceSet()->gevDevice();
    ASSERT_NE(device, nullptr);
    GrabSomeFrames(device->GetPerformanceMonitor(KvChannel(0)));
    Disconnect();
}

TEST_F(KvDeviceDlgTest, FailedConnectionsShowWhyAndLeaveNoDevice) {
    SimKvsim sim("127.0.14.22");
    SimKvsim held("127.0.14.23");
    // A separate KvDevice holds the second simulator, so the app's connection to it is refused.
    KvConfig holderConfig;
    holderConfig.AddDevice();
    holderConfig.SetParameter(KvConfigParam::IP_ADDRESS, "[127.0.14.23]");
    KvDevice holder;
    ASSERT_EQ(holder.Connect(holderConfig), KvCode::OK) << holder.GetInfoString().str();
    struct Case {
        const char* m_pWhat;
        KvTestDevice m_Device;
        const char* m_pSays;
    };
    const Case cases[] = {
        {"unknown camera",
         {"bench", "[127.0.14.22]", "VKR-Z9"},
         "Camera type \"VKR-Z9\" is not registered"},
        {"missing device", {"gone", "[127.0.14.29]", "VKR-Q1"}, "No answer from the device"},
        {"refused connection",
         {"held", "[127.0.14.23]", "VKR-Q1"},
         "Access denied by the device: another application controls it"},
    };
    StartApp();
    for (const Case& c : cases) {
        // The same file name is rewritten for each case, and dropping it loads that entry and
        // tries to connect.
        const QString file = WriteConfigFile("drop.xml", {c.m_Device});
        Drop(file);
        ASSERT_FALSE(Texts().empty()) << c.m_pWhat;
        EXPECT_NE(Texts().back().find(c.m_pSays), std::string::npos)
            << c.m_pWhat << ": " << Texts().back();
        // Each failure box carries the application's caption.
        EXPECT_EQ(m_Boxes.Shown().back().m_sCaption, "Kovra GigEVision Application");
        EXPECT_EQ(m_pApp->GetDeviceSet(), nullptr) << c.m_pWhat;
        EXPECT_EQ(Field(D::ID_STATUS), "Not connected...") << c.m_pWhat;
        EXPECT_TRUE(KvIsEnabled(m_pPage, D::ID_CONNECT)) << "the user may try again";
    }
    // Test connection without a connection says the same.
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::TEST_CONNECTION));
    EXPECT_NE(Texts().back().find("Access denied"), std::string::npos) << Texts().back();
}

TEST_F(KvDeviceDlgTest, OptionDialogsRefuseWhatTheyCannotUse) {
    KvTestDevice device{"bench", "[127.0.14.24]", "VKR-Q1"};
    StartApp({WriteConfigFile("ports.xml", {device})});
    ASSERT_TRUE(KvIsEnabled(m_pPage, D::ID_NETWORK_PORTS)) << "GigE Vision sockets: ports";

    // Ports of the system are refused and the dialog stays; 0 and 1024 pass.
    KvWhenModal([&](QDialog* dialog) {
        // 1023 is a system port and the dialog stays open. 70000 is then refused by the field's
        // own range of 0 to 65535, and 0 passes.
        ASSERT_TRUE(KvType(dialog, KvStackPortsDialog::ID_COMMAND_PORT, "1023"));
        KvClick(dialog, 1);
        EXPECT_TRUE(dialog->isVisible());
        KvType(dialog, KvStackPortsDialog::ID_COMMAND_PORT, "1024");
        KvType(dialog, KvStackPortsDialog::ID_DATA_PORT, "70000");
        KvClick(dialog, 1);
        EXPECT_TRUE(dialog->isVisible());
        KvType(dialog, KvStackPortsDialog::ID_DATA_PORT, "0");
        KvClick(dialog, 1);
    });
    EXPECT_FALSE(m_pPage->IsModified());
    ASSERT_TRUE(KvClick(m_pPage, D::ID_NETWORK_PORTS));
    // The two messages appear in the order the refusals happened.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Value must not be between 1 and 1023",
                                                 "Enter an integer between 0 and 65535."}));
    EXPECT_TRUE(m_pPage->IsModified());

    // The connection flags are kept by the program.
    KvWhenModal([](QDialog* dialog) {
        // Both toggles flip their defaults: set IP goes from 0 to 1, and keep-alive from 1 to 0.
        KvClick(dialog, KvConnectionFlags::ID_SET_IP);
        KvClick(dialog, KvConnectionFlags::ID_KEEP_ALIVE);
        KvClick(dialog, 1);
    });
    ASSERT_TRUE(KvClick(m_pPage, D::ID_CONNECTION_FLAGS));
    // Destroying the app writes the flags, and the new app reads them from its store.
    m_pApp.reset();
    auto again = MakeApp();
    EXPECT_EQ(again->Store().GetInt("", "ForceIPOnConnect", -1), 1);
    EXPECT_EQ(again->Store().GetInt("", "Interrupt Port Keep Alive", -1), 0);
}

TEST_F(KvDeviceDlgTest, AMulticastEntryNeedsAValidGroupAddress) {
    const QString file = WriteConfigFile("multicast.xml", {{"bench", "[127.0.14.25]", "VKR-Q1"}});
    KvConfig config;
    KvXMLDocument doc;
    ASSERT_EQ(doc.LoadDocument(KvString(file.toStdString())), KvCode::OK);
    ASSERT_EQ(config.LoadFromXML(doc), KvCode::OK);
    config.SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{1});
    // 999 is not a valid octet, so the saved multicast address cannot be parsed.
    config.SetParameter(KvConfigParam::MULTICAST_ADDRESS, "[224.64.999.1]");
    ASSERT_EQ(config.SaveToXML(doc), KvCode::OK);
    ASSERT_EQ(doc.SaveDocument(KvString(file.toStdString())), KvCode::OK);

    StartApp({file});
    ASSERT_TRUE(KvClick(m_pPage, D::ID_MULTI_TARGET));
    // The multicast dialog refuses to open on the bad address and leaves the page unmodified.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Invalid multicasting address in KvConfig"}));
    EXPECT_FALSE(m_pPage->IsModified());
}
