/*
 * A confirmation dialog resets the current camera over its terminal link and waits for the reboot
 * to finish. StartReset sends the reset commands and starts a timer. Poll then reads whatever the
 * camera prints, adding it to m_sBooting and moving a progress bar. Polling ends when the text
 * shows "OK" or "Error", when a read fails, or when m_nLimitMs has passed. Finish stops the timer,
 * re-syncs the camera object, emits ResetDone and closes the dialog, showing a message only for a
 * failure.
 */
#include "CDlgReset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "KovraConnectionMode.h"
#include "KvApp.h"
#include "KvExternalProgramPage.h"
#include "KvPropertySheet.h"
#include "KvQtText.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

// The bar runs from 0 to PROGRESS_TOP with its text hidden. Ok starts the reset instead of closing
// the dialog. The timer gets its interval here but only runs once StartReset has sent the
// commands.
CDlgReset::CDlgReset(KvApp& app, VarkelKovra& camera, QWidget* parent)
    : QDialog(parent), m_App(app), m_Camera(camera) {
    setWindowTitle(QStringLiteral("Reset Camera"));
    m_pText = KvSetControlId(new QLabel(QStringLiteral("Reset the camera?"), this), ID_TEXT);
    m_pProgress = KvSetControlId(new QProgressBar(this), ID_PROGRESS);
    m_pProgress->setRange(0, PROGRESS_TOP);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    auto* ends = new QDialogButtonBox(this);
    KvSetControlId(ends->addButton(QDialogButtonBox::Ok), ID_OK);
    KvSetControlId(ends->addButton(QDialogButtonBox::Cancel), ID_CANCEL);
    connect(ends, &QDialogButtonBox::accepted, this, &CDlgReset::StartReset);
    connect(ends, &QDialogButtonBox::rejected, this, &CDlgReset::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(m_pProgress);
    layout->addWidget(ends);
    m_Poll.setInterval(POLL_MS);
    connect(&m_Poll, &QTimer::timeout, this, &CDlgReset::Poll);
}

// Returns null when there is no current camera. Otherwise the dialog is shown with open() and
// frees itself on close, so the returned pointer is only good while the dialog is open.
CDlgReset* CDlgReset::Open(KvApp& app) {
    VarkelKovra* camera = KovraCurrentCamera(app);
    if (!camera) {
        return nullptr;
    }
    auto* dialog = new CDlgReset(app, *camera, app.GetSheet());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The panels show what the camera booted with.
    if (auto* page = dynamic_cast<KvExternalProgramPage*>(app.GetPage(KvPageRole::Configurator))) {
        // The refresh runs only when the page has a terminal, since its panels read their values
        // through it.
        connect(dialog, &CDlgReset::ResetDone, page, [page] {
            if (page->Terminal()) {
                page->RefreshAllPanels();
            }
        });
    }
    dialog->open();
    return dialog;
}

// Cancel and Escape are ignored while IsWaiting is true, so a started reboot always ends in
// Finish.
void CDlgReset::reject() {
    if (!IsWaiting()) {
        QDialog::reject();
    }
}

// The second command is sent only if the first returned OK. Any error goes straight to Finish
// without starting the timer, so no polling happens.
void CDlgReset::StartReset() {
    if (IsWaiting()) {
        return;
    }
    m_pText->setText(QStringLiteral("Rebooting.\nPlease wait..."));
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setEnabled(false);
    }
    KvString reply;
    KvResult result = m_Camera.SendTerminalCmd(KvString("rc\r"), reply, COMMAND_DELAY_MS);
    if (result == KvCode::OK) {
        result = m_Camera.SendTerminalCmd(KvString("y\r"), reply, COMMAND_DELAY_MS);
    }
    if (result != KvCode::OK) {
        Finish(QStringLiteral("Error code=%1").arg(result));
        return;
    }
    // The bar starts at 2 with a step of +1, so the first tick shows 3. The boot text is cleared
    // so that text from an earlier run cannot end this one.
    m_pProgress->setValue(2);
    m_nStep = 1;
    m_nWaitedMs = 0;
    m_sBooting.clear();
    m_Poll.start();
}

void CDlgReset::Poll() {
    // The bar swings between one above its bottom and its top.
    if (m_pProgress->value() + m_nStep > PROGRESS_TOP || m_pProgress->value() + m_nStep < 1) {
        // Example: at PROGRESS_TOP with step +1 the next value would pass the top, so the step
        // flips to -1; at 1 with step -1 it flips back to +1.
        m_nStep = -m_nStep;
    }
    m_pProgress->setValue(m_pProgress->value() + m_nStep);
    KvString text;
    // An empty command with no delay only collects pending output. The text is added to what came
    // before because "OK" may arrive split across two reads.
    const KvResult result = m_Camera.SendTerminalCmd(KvString(), text, 0);
    m_sBooting += KvToQString(text);
    // Waiting time is counted in POLL_MS ticks, not measured. For example, a 500 ms interval and a
    // 30000 ms limit give up after 60 polls.
    m_nWaitedMs += POLL_MS;
    // A failed read is checked first, so it is reported as an error even if the text already holds
    // "OK".
    if (result != KvCode::OK) {
        Finish(QStringLiteral("Error code=%1").arg(result));
    } else if (m_sBooting.contains(QStringLiteral("OK")) ||
               m_sBooting.contains(QStringLiteral("Error"))) {
        Finish(QString());
    } else if (m_nWaitedMs >= m_nLimitMs) {
        Finish(QStringLiteral("The camera did not report back after its reset."));
    }
}

// An empty failure means success. ProcessGWS and ResetDone run in both cases, so the panels show
// what the camera actually runs with.
void CDlgReset::Finish(const QString& failure) {
    m_Poll.stop();
    // Whatever the camera runs with now, the camera object follows it.
    m_Camera.ProcessGWS();
    emit ResetDone();
    if (!failure.isEmpty()) {
        m_App.Message(KvFromQString(failure));
    }
    accept();
}
