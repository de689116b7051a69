#pragma once
// KovraGEV's main sheet with the configurator's two pages,
// connected to a simulated ZE Redeze with a Kovra camera served on a
// loopback address in this process (so that a test can look at the camera's
// own state), the camera created through the camera registry. Runs inside
// scripts/netns.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>

#include "CPulseGenPage.h"
#include "DeviceSet.h"
#include "KovraCameraCommands.h"
#include "KvApp.h"
#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvDeviceDlg.h"
#include "KvExternalProgramPage.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvMessageBoxRecorder.h"
#include "KvUiTest.h"
#include "SimGvspSender.h"
#include "SimKovraFrames.h"
#include "SimRedezeDevice.h"
#include "SimUdpFrontEnd.h"
#include "VarkelKovra.h"

// Types a number into an edit of a panel and leaves the field.
inline void KovraEnter(QWidget* root, int id, const QString& text) {
    ASSERT_TRUE(KvType(root, id, text)) << id;
    emit KvFindControl<QLineEdit>(root, id)->editingFinished();
    KvPumpEvents();
}

// The text of an edit or a label.
inline QString KovraText(QWidget* root, int id) {
    if (auto* edit = KvFindControl<QLineEdit>(root, id)) {
        return edit->text();
    }
    auto* label = KvFindControl<QLabel>(root, id);
    return label ? label->text() : QStringLiteral("<no control %1>").arg(id);
}

// Whether a check box or radio button of a panel is checked.
inline bool KovraChecked(QWidget* root, int id) {
    auto* button = KvFindControl<QAbstractButton>(root, id);
    return button && button->isChecked();
}

// Clicks a button, check box or radio button of a panel.
inline void KovraClick(QWidget* root, int id) {
    ASSERT_TRUE(KvClick(root, id)) << id;
    KvPumpEvents();
}

// A frame the camera formed after the last change of its settings. Frames
// queued before are dropped, and so is the next one: it may be a frame the
// camera was sending when the acquisition restarted, completed from resent
// packets. The caller releases the slot.
inline void KovraTakeFreshFrame(KvImageBuffer& queue, KvReadSlot& slot) {
    while (queue.GetFilledBuffer(KvBufferQueue::FLAG_NO_WAIT, 0, slot) == KvCode::OK) {
        queue.ReleaseBuffer(slot.m_nSlot);
    }
    ASSERT_EQ(queue.GetNextFilledBuffer(slot, 20000), KvCode::OK);
    queue.ReleaseBuffer(slot.m_nSlot);
    ASSERT_EQ(queue.GetNextFilledBuffer(slot, 20000), KvCode::OK);
}

// How the bench connects, where a test needs more than the plain connection.
struct KovraBenchSetup {
    // The connection joins as a multicast slave: no control of the device,
    // no use of the camera's console.
    bool m_bMulticastSlave = false;
    // The sheet also has KovraGEV's connection page (last: the bench's
    // connection is not the page's, and the page keeps the user on it until
    // it has one).
    bool m_bConnectionPage = false;
    // The camera reset and information commands of KovraGEV.
    bool m_bCameraCommands = false;
    // From the camera's reset confirmation to its boot message.
    std::chrono::milliseconds m_CameraBootDelay{5000};
};

struct KovraConfiguratorBench {
    // type: the model the camera object is created as (the camera's own by default).
    KovraConfiguratorBench(const std::string& address, const std::string& model,
                           const std::string& type = {}, const KovraBenchSetup& setup = {})
        : m_Sim(Options(address, model, setup)), m_Front(m_Sim.Device()) {
        std::string error;
        EXPECT_TRUE(m_Sim.StartInterrupts(address, error)) << error;
        EXPECT_TRUE(m_Front.Start(address, Gvcp::PORT, error)) << error;
        // The stream carries the camera's frames, shaped by its settings.
        EXPECT_TRUE(m_Sender.Start(address, error)) << error;

        KvAppOptions options;
        options.m_sConfigFolder = m_Folder.path();
        // The device set is made here, not through the connection page.
        options.m_Pages = {KvMakePageEntry<CPulseGenPage>(KvPageRole::Triggering, true),
                           KvMakePageEntry<KvExternalProgramPage>(KvPageRole::Configurator, true)};
        if (setup.m_bConnectionPage) {
            options.m_Pages.push_back(KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection));
        }
        if (setup.m_bCameraCommands) {
            KovraAddCameraCommands(options);
        }
        m_pApp = std::make_unique<KvApp>(options);
        m_pApp->Start({});
        m_pApp->SetConfiguratorPagesShown(true);

        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
        if (setup.m_bMulticastSlave) {
            config.SetParameter(KvConfigParam::MULTI_TARGET_MODE, int64_t{1});
            config.SetParameter(KvConfigParam::MASTER, int64_t{0});
        }
        auto grabber = std::make_unique<KvGrabber>();
        EXPECT_EQ(grabber->Connect(config), KvCode::OK) << grabber->GetInfoString().str();
        KvCameraRegistry registry;
        KvCameraInterface* created = nullptr;
        EXPECT_EQ(
            registry.CreateCamera((type.empty() ? model : type).c_str(), created, grabber.get()),
            KvCode::OK)
            << registry.GetInfoString().str();
        m_pCamera = dynamic_cast<VarkelKovra*>(created);
        m_pApp->SetDeviceSet(std::make_unique<DeviceSet>(
            std::unique_ptr<KvCameraInterface>(created), std::move(grabber)));
    }
    ~KovraConfiguratorBench() {
        m_pApp.reset();
        m_Sender.Stop();
        m_Front.Stop();
    }

    static SimRedezeOptions Options(const std::string& address, const std::string& model,
                                    const KovraBenchSetup& setup) {
        SimRedezeOptions options;
        options.m_Camera.m_BootDelay = setup.m_CameraBootDelay;
        options.m_Device.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        options.m_sModel = model;
        return options;
    }

    // Shows the configurator page; its page object.
    KvExternalProgramPage* Open() {
        EXPECT_TRUE(m_pApp->ShowPage(KvPageRole::Configurator));
        return Page();
    }
    KvExternalProgramPage* Page() const {
        return dynamic_cast<KvExternalProgramPage*>(m_pApp->GetPage(KvPageRole::Configurator));
    }

    // The simulated camera's own settings.
    KovraSettings CameraSettings() {
        return m_Sim.WithCamera([](KvSimKovraCamera& camera) { return camera.Settings(); });
    }

    QTemporaryDir m_Folder;
    KvMessageBoxRecorder m_Boxes;
    SimRedezeDevice m_Sim;
    SimUdpFrontEnd m_Front;
    SimKovraImageSource m_Source{[this] { return m_Sim.VideoView(); }};
    SimGvspSender m_Sender{m_Sim.Device(), m_Source, SimGvspSenderOptions{}};
    std::unique_ptr<KvApp> m_pApp;
    VarkelKovra* m_pCamera = nullptr;
};
