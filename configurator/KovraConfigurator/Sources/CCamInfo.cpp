/*
 * Shows the identity of the current camera of the family in a read-only dialog. Open reads the
 * camera's information record once and hands it to the constructor, which lays out one labelled
 * field per item above an OK button. Nothing is read again while the dialog stays open, so the
 * fields hold the values of that one read.
 */
#include "CCamInfo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KovraConnectionMode.h"
#include "KvApp.h"
#include "KvPropertySheet.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

CCamInfo::CCamInfo(const KovraCameraInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlg%1").arg(ID_DIALOG));
    setWindowTitle(QStringLiteral("Camera Information"));
    auto* form = new QFormLayout;
    // Each item becomes a read-only edit, so its text stays selectable but cannot be changed; the
    // control id lets the field be found by id.
    const auto field = [this, form](const char* label, int id, const std::string& text) {
        auto* edit = KvSetControlId(new QLineEdit(QString::fromStdString(text), this), id);
        edit->setReadOnly(true);
        edit->setMinimumWidth(220);
        form->addRow(QString::fromLatin1(label), edit);
    };
    field("Model:", ID_MODEL, info.m_sModelName);
    field("Assembly:", ID_ASSEMBLY, info.m_sAssembly);
    field("Revision:", ID_REVISION, info.m_sRevision);
    field("Serial number:", ID_SERIAL_NUMBER, info.m_sSerialNumber);
    field("Date of manufacture:", ID_DATE, info.m_sDate);
    field("Firmware version:", ID_FIRMWARE, info.m_sFirmwareVersion);
    field("Firmware customer:", ID_FIRMWARE_CUSTOMER, info.m_sFirmwareCustomer);
    field("Software version:", ID_SOFTWARE, info.m_sSoftwareVersion);
    field("Boot loader:", ID_BOOT_LOADER, info.m_sBootLoaderVersion);
    field("Software customer:", ID_SOFTWARE_CUSTOMER, info.m_sSoftwareCustomer);
    auto* ends = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    KvSetControlId(ends->button(QDialogButtonBox::Ok), KvPropertySheet::ID_OK);
    connect(ends, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ends);
}

CCamInfo* CCamInfo::Open(KvApp& app) {
    VarkelKovra* camera = KovraCurrentCamera(app);
    // With no camera of the family, no dialog is made and the caller gets null.
    if (!camera) {
        return nullptr;
    }
    auto* dialog = new CCamInfo(KovraReadCameraInfo(*camera), app.GetSheet());
    // The dialog deletes itself when closed, so the returned pointer is valid only until then;
    // open() shows it window-modal and returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
