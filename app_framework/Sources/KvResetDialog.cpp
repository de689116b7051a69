#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "KvDeviceUtilityDialogs.h"
#include "KvUiIds.h"

KvResetDialog::KvResetDialog(KvDevice& device, QWidget* parent)
    : QDialog(parent), m_Device(device) {
    setWindowTitle(tr("Resetting device"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Waiting for device...")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The worker ends the dialog through the OK button, which the user never sees.
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1)->hide();
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvResetDialog::~KvResetDialog() = default;

void KvResetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_pWorker) {
        return;
    }
    m_pWorker = std::make_unique<WaitThread>(m_Device, [this] {
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    });
}

void KvResetDialog::done(int result) {
    // The worker is stopped before the dialog ends; only then is its answer final.
    if (m_pWorker) {
        m_pWorker->Stop();
        m_bAddressChanged = result == Accepted && m_pWorker->AddressChanged();
        m_pWorker.reset();
    }
    QDialog::done(result);
}
