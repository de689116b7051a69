/*
 * A dialog for choosing where the device's GenICam XML comes from: one of two URLs the device
 * reports, a repository by vendor and model, or a file on disk. The radio buttons sit in a
 * QButtonGroup whose ids are the Source values. UpdateEnabling enables only the fields of the
 * checked source and disables a URL choice whose URL is empty. accept builds a source text, checks
 * that its fields are filled, and hands it to the device as the XML_SOURCE parameter; the dialog
 * closes only if the device accepts it.
 */
#include "GenICamXMLDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "KvGigEVisionDevice.h"
#include "KvMessageBox.h"
#include "KvUiIds.h"

namespace {

constexpr uint32_t DEVICE_INFORMATION = 8192;
constexpr uint32_t FIRST_URL_PARAMETER = 8;
constexpr uint32_t SECOND_URL_PARAMETER = 9;

// Gives an empty text when the device has no such extension or leaves the parameter empty.
QString DeviceUrl(KvDevice& device, uint32_t parameter) {
    KvString url;
    if (KvDeviceExtension* info = device.GetExtension(DEVICE_INFORMATION)) {
        info->GetParameter(parameter, url);
    }
    return QString::fromStdString(url.str());
}

}  // namespace

GenICamXMLDlg::GenICamXMLDlg(KvGigEVisionDevice& device, QWidget* parent)
    : QDialog(parent), m_rDevice(device) {
    setWindowTitle(tr(TITLE));
    auto* group = KvSetControlId(
        new QGroupBox(tr("Select the source for the GenICam XML file"), this), SOURCE_GROUP);
    auto* grid = new QGridLayout(group);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);
    m_pSources = new QButtonGroup(this);
    int row = 0;
    // Both lambdas share row: each radio takes a whole row across four columns, and each field
    // takes the next row in columns 1 and 2, with column 0 as the indent.
    auto radio = [&](const QString& text, int id, Source source) {
        auto* button = KvSetControlId(new QRadioButton(text, group), id);
        m_pSources->addButton(button, source);
        grid->addWidget(button, row++, 0, 1, 4);
    };
    auto field = [&](const QString& text, int labelId, int editId, QLabel*& label) {
        label = KvSetControlId(new QLabel(text, group), labelId);
        auto* edit = KvSetControlId(new QLineEdit(group), editId);
        grid->addWidget(label, row, 1);
        grid->addWidget(edit, row, 2);
        ++row;
        return edit;
    };
    radio(tr("Download from first URL of device"), FIRST_URL_RADIO, FIRST);
    m_pFirstUrl = field(tr("URL"), FIRST_URL_LABEL, FIRST_URL, m_pFirstUrlLabel);
    radio(tr("Download from second URL of device"), SECOND_URL_RADIO, SECOND);
    m_pSecondUrl = field(tr("URL"), SECOND_URL_LABEL, SECOND_URL, m_pSecondUrlLabel);
    radio(tr("Retrieve from GenICam repository"), REPOSITORY_RADIO, REPOSITORY);
    m_pVendor = field(tr("Vendor name"), VENDOR_LABEL, VENDOR, m_pVendorLabel);
    m_pModel = field(tr("Model name"), MODEL_LABEL, MODEL, m_pModelLabel);
    radio(tr("Select a file from the hard drive"), FILE_RADIO, FILE);
    m_pFilename = field(tr("Filename"), FILENAME_LABEL, FILENAME, m_pFilenameLabel);
    m_pBrowse = KvSetControlId(new QPushButton(tr("..."), group), BROWSE);
    m_pBrowse->setFixedWidth(m_pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) +
                             16);
    // field has already advanced row, so row - 1 puts the button on the filename's row.
    grid->addWidget(m_pBrowse, row - 1, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), OK);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), CANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &GenICamXMLDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GenICamXMLDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // The URLs come only from the device, and the filename only through the browse button.
    m_pFirstUrl->setReadOnly(true);
    m_pSecondUrl->setReadOnly(true);
    m_pFilename->setReadOnly(true);
    m_pFirstUrl->setMinimumWidth(360);
    m_pVendor->setText(QStringLiteral("Quenlo"));
    m_pModel->setText(QStringLiteral("gige_vision"));
    KvDevice& link = device.GetDevice();
    m_pFirstUrl->setText(DeviceUrl(link, FIRST_URL_PARAMETER));
    m_pSecondUrl->setText(DeviceUrl(link, SECOND_URL_PARAMETER));

    // The first URL if there is one, else the second, else the repository; a file is never the
    // initial choice.
    const Source initial = !m_pFirstUrl->text().isEmpty()    ? FIRST
                           : !m_pSecondUrl->text().isEmpty() ? SECOND
                                                             : REPOSITORY;
    m_pSources->button(initial)->setChecked(true);
    // Connected after the initial check, so the enabling is applied once explicitly below.
    connect(m_pSources, &QButtonGroup::idClicked, this, &GenICamXMLDlg::UpdateEnabling);
    connect(m_pBrowse, &QPushButton::clicked, this, &GenICamXMLDlg::ChooseFile);
    UpdateEnabling();
}

void GenICamXMLDlg::UpdateEnabling() {
    const int source = m_pSources->checkedId();
    const bool haveFirst = !m_pFirstUrl->text().isEmpty();
    const bool haveSecond = !m_pSecondUrl->text().isEmpty();
    // When a URL is empty, its radio button cannot be chosen.
    m_pSources->button(FIRST)->setEnabled(haveFirst);
    m_pSources->button(SECOND)->setEnabled(haveSecond);
    for (QWidget* w :
         {static_cast<QWidget*>(m_pFirstUrl), static_cast<QWidget*>(m_pFirstUrlLabel)}) {
        w->setEnabled(source == FIRST && haveFirst);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(m_pSecondUrl), static_cast<QWidget*>(m_pSecondUrlLabel)}) {
        w->setEnabled(source == SECOND && haveSecond);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_pVendor), static_cast<QWidget*>(m_pVendorLabel),
                       static_cast<QWidget*>(m_pModel), static_cast<QWidget*>(m_pModelLabel)}) {
        w->setEnabled(source == REPOSITORY);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_pFilename), static_cast<QWidget*>(m_pFilenameLabel),
                       static_cast<QWidget*>(m_pBrowse)}) {
        w->setEnabled(source == FILE);
    }
}

void GenICamXMLDlg::ChooseFile() {
    QFileDialog dialog(this, tr("Open"), QString(),
                       tr("XML and ZIP files(*.xml *.zip);;XML Files (*.xml);;"
                          "ZIP Files (*.zip);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("XML"));
    // Cancelling keeps the previous filename.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        m_pFilename->setText(dialog.selectedFiles().front());
        m_pFilename->setFocus();
    }
}

// On empty text, shows the message with the application's display name as caption, focuses the
// field, and returns false so that accept leaves the dialog open.
bool GenICamXMLDlg::Require(QLineEdit* edit, const char* message) {
    if (!edit->text().isEmpty()) {
        return true;
    }
    KvMessageBox(message, QGuiApplication::applicationDisplayName().toStdString(), KvMB::OK);
    edit->setFocus();
    return false;
}

void GenICamXMLDlg::accept() {
    QString source;
    switch (m_pSources->checkedId()) {
        case FIRST:
            if (!Require(m_pFirstUrl, "Invalid URL!")) {
                return;
            }
            source = m_pFirstUrl->text();
            break;
        case SECOND:
            if (!Require(m_pSecondUrl, "Invalid URL!")) {
                return;
            }
            source = m_pSecondUrl->text();
            break;
        case REPOSITORY:
            // Short-circuit: an empty vendor gives only the vendor message.
            if (!Require(m_pVendor, "Invalid vendor!") || !Require(m_pModel, "Invalid model!")) {
                return;
            }
            // Vendor "A" and model "B" give "Repository:A;B"; URLs are passed as they stand.
            source = QStringLiteral("Repository:%1;%2").arg(m_pVendor->text(), m_pModel->text());
            break;
        case FILE:
            if (!Require(m_pFilename, "Invalid Filename!")) {
                return;
            }
            source = QStringLiteral("File:") + m_pFilename->text();
            break;
        // With no button checked (id -1), nothing happens.
        default:
            return;
    }
    // The device parses the source as it takes it.
    if (m_rDevice.SetParameter(KvGigEVisionParam::XML_SOURCE, KvString(source.toStdString())) !=
        KvCode::OK) {
        // The device's own explanation is shown, and the dialog stays open for another choice.
        KvMessageBox(m_rDevice.GetInfoString().str(),
                     QGuiApplication::applicationDisplayName().toStdString(), KvMB::OK);
        return;
    }
    // Closes the dialog with Accepted, but only once the device has taken the source.
    QDialog::accept();
}
