/*
 * The "Triggering" page holds the pulse generator tab and an external trigger delay tab. The delay
 * tab's type follows the GPIO program: program 2 uses encoder ticks, any other program uses the
 * microsecond delay. OnSetActive builds a timing target from the current device set, for a camera
 * through m_Writer or else for the bare device. m_pTarget owns that target, and both dialogs hold
 * only its raw pointer. Dialog errors are shown as app messages.
 */
#include "CPulseGenPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "CETDelayDlg.h"
#include "CPulseGenDlg.h"
#include "KovraConnectionMode.h"
#include "KovraTimingTarget.h"
#include "KvQtText.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

namespace {

constexpr int64_t ENCODER_PROGRAM = 2;

}  // namespace

CPulseGenPage::CPulseGenPage(KvApp& app)
    : KvAppPage(app, QStringLiteral("Triggering")), m_Writer(app) {
    m_pTabs = KvSetControlId(new QTabWidget(this), ID_TABS);
    m_pPulseGen = new CPulseGenDlg(m_pTabs);
    m_pTabs->addTab(m_pPulseGen, QStringLiteral("CC Pulse Generator"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    connect(m_pPulseGen, &CPulseGenDlg::Failed, this, &CPulseGenPage::ShowFailure);
}

CPulseGenPage::~CPulseGenPage() = default;

void CPulseGenPage::OnDeviceSetChanged() {
    // The target belonged to the connection that is gone.
    m_pPulseGen->SetTarget(nullptr);
    if (m_pDelay) {
        m_pDelay->SetTarget(nullptr);
    }
    m_pTarget.reset();
}

// Returns false, keeping the previous target, when there is no device set, the app is in GenICam
// mode or a multicast slave is connected, or the set has neither a camera nor a device.
bool CPulseGenPage::OnSetActive() {
    DeviceSet* set = App().GetDeviceSet();
    if (!set) {
        return false;
    }
    if (KovraIsGenICamChosen(App())) {
        App().Message(KvString("Triggering panel can not work in Gen<I>Cam mode"));
        return false;
    }
    if (KovraIsMulticastSlave(*set)) {
        App().Message(KvString("Triggering panel can not work in Multicast Slave mode!"));
        return false;
    }
    if (auto* camera = dynamic_cast<VarkelKovra*>(set->camera())) {
        m_pTarget = KovraCameraTiming(*camera, m_Writer);
    } else if (KvDevice* device = set->GetDevice()) {
        m_pTarget = KovraDeviceTiming(*device);
    } else {
        return false;
    }

    int64_t program = 0;
    // The result is not checked; if the read fails, program stays 0 and the microsecond dialog is
    // used.
    m_pTarget->GetGpioProgram(program);
    const bool encoder = program == ENCODER_PROGRAM;
    // The delay tab is rebuilt only when none exists yet or its kind no longer matches the
    // program. It is always tab 1 because the pulse generator is tab 0. removeTab does not delete
    // the widget, so it is deleted here.
    if (!m_pDelay || (dynamic_cast<CETEncDelayDlg*>(m_pDelay) != nullptr) != encoder) {
        if (m_pDelay) {
            m_pTabs->removeTab(1);
            delete m_pDelay;
        }
        m_pDelay = encoder ? static_cast<CETDelayDlg*>(new CETEncDelayDlg(m_pTabs))
                           : static_cast<CETDelayDlg*>(new CETProgDelayDlg(m_pTabs));
        m_pTabs->addTab(m_pDelay, QStringLiteral("Ext. Trigger Delay"));
        connect(m_pDelay, &CETDelayDlg::Failed, this, &CPulseGenPage::ShowFailure);
    }
    // Targets are set before Load because both Load methods return early without one.
    m_pPulseGen->SetTarget(m_pTarget.get());
    m_pDelay->SetTarget(m_pTarget.get());
    m_pPulseGen->Load();
    m_pDelay->Load();
    return true;
}

void CPulseGenPage::ShowFailure(const QString& text) {
    App().Message(KvFromQString(text));
}
