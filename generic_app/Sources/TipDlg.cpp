/*
 * A modal notice dialog with a "don't show again" box, and a function that decides when to show
 * it. KvShowGenApiNoticeIfNeeded shows the dialog only when the stored flag is 0, the configured
 * communication mode is GigE Vision and the GenApi setting is off. It runs the dialog with exec()
 * and then reads the box through IsDontShowAgainChecked. Only an accepted dialog writes the box's
 * state back to the store.
 */
#include "TipDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvApp.h"
#include "KvPropertySheet.h"
#include "KvConfig.h"
#include "KvSettings.h"
#include "KvUiIds.h"

namespace {

// This key sits in the app's store under the empty group, and any nonzero value suppresses the
// notice.
constexpr const char* SHOW_TIPS = "ShowTips";

}  // namespace

TipDlg::TipDlg(QWidget* parent) : QDialog(parent) {
    KvSetControlId(this, 178);
    setWindowTitle(tr("Tessary"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        tr("To connect to your ZE Redeze using GenApi, use the Aluvo Zentrav Suite."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    // The box is kept in a member so that IsDontShowAgainChecked can still read it after exec()
    // has returned.
    m_pDontShowAgain = KvSetControlId(new QCheckBox(tr("Don't show this message again"), this),
                                      ID_DONT_SHOW_AGAIN);
    layout->addWidget(m_pDontShowAgain);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The Ok button gets control id 1, which lets it be found and clicked by id.
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool TipDlg::IsDontShowAgainChecked() const {
    return m_pDontShowAgain->isChecked();
}

void KvShowGenApiNoticeIfNeeded(KvApp& app) {
    int64_t mode = 0;
    app.mConfig.GetParameter(KvConfigParam::COMMUNICATION_MODE, mode);
    if (app.Store().GetInt("", SHOW_TIPS, 0) != 0 || !KvCommunicationMode::IsGigEVision(mode) ||
        app.Settings().m_bEnableGenApi) {
        return;
    }
    TipDlg notice(app.GetSheet());
    // A dialog closed any other way writes nothing. If the box is left unchecked, 0 is stored and
    // the notice comes back next time.
    if (notice.exec() == QDialog::Accepted) {
        app.Store().SetInt("", SHOW_TIPS, notice.IsDontShowAgainChecked() ? 1 : 0);
    }
}
