/*
 * Picks an XML configuration file to open or save in the toolkit's own file dialog. It adds an
 * Ignore connectivity check box and, when saving or when asked for, a Save adapter as index box,
 * in an extra row at the bottom. When saving, accept asks before replacing an existing file; the
 * getters read the boxes once the dialog has run.
 */
#include "KvFileDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>

#include "KvMessageBox.h"
#include "KvUiIds.h"

KvFileDialog::KvFileDialog(Mode mode, bool ignoreConnectivity, bool saveAdapterAsIndex,
                           QWidget* parent, bool showAdapterBox)
    : QFileDialog(parent), m_eMode(mode) {
    // The check boxes need the toolkit's own dialog; the overwrite question
    // goes through the programs' message boxes.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    setAcceptMode(mode == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(mode == Mode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setDefaultSuffix(QStringLiteral("xml"));
    setNameFilters({tr("Configuration Files (*.xml)"), tr("All files (*.*)")});

    auto* row = new QHBoxLayout;
    m_pIgnoreConnectivity = KvSetControlId(new QCheckBox(tr("Ignore connectivity information")),
                                           ID_IGNORE_CONNECTIVITY);
    m_pIgnoreConnectivity->setChecked(ignoreConnectivity);
    row->addWidget(m_pIgnoreConnectivity);
    if (mode == Mode::Save || showAdapterBox) {
        m_pSaveAdapterAsIndex =
            KvSetControlId(new QCheckBox(tr("Save adapter as index")), ID_SAVE_ADAPTER_AS_INDEX);
        m_pSaveAdapterAsIndex->setChecked(saveAdapterAsIndex);
        row->addWidget(m_pSaveAdapterAsIndex);
    }
    row->addStretch(1);
    // The row is added only when the dialog's layout is a grid, as a new bottom row spanning every
    // column.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QString KvFileDialog::GetPath() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

bool KvFileDialog::GetIgnoreConnectivity() const {
    return m_pIgnoreConnectivity->isChecked();
}

bool KvFileDialog::GetSaveAdapterAsIndex() const {
    // Without the box, as when opening without showAdapterBox, this is false.
    return m_pSaveAdapterAsIndex && m_pSaveAdapterAsIndex->isChecked();
}

void KvFileDialog::accept() {
    const QString path = GetPath();
    // Any answer other than Yes leaves the dialog open for another choice.
    if (m_eMode == Mode::Save && !path.isEmpty() && QFileInfo::exists(path)) {
        const QString question =
            tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
        if (KvMessageBox(question.toStdString(), QCoreApplication::applicationName().toStdString(),
                         KvMB::YESNO | KvMB::ICONWARNING) != KvID::YES) {
            return;
        }
    }
    QFileDialog::accept();
}
