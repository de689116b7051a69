/*
 * Builds the driver's configuration dialog from Qt widgets and relays everything that happens in
 * it to the driver's dialog procedure. Each control is named "ctl<id>", so the IpDialogWindow
 * calls the procedure makes find their widget by id through findChild. An id with no widget of
 * that type is ignored, or reads as empty or -1. Run sends IP_WM_INITDIALOG first and enters the
 * modal loop only if the procedure has not already ended the dialog. Clicks, Enter and the close
 * box all become IP_WM_COMMAND messages, and only the procedure's EndDialog closes the window.
 */
#include "CaptaluvoConfigWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CaptaluvoDialogIds.h"
#include "IpCaptureDriver.h"

namespace {

// The constructor names each control with this, and Edit and List look controls up with it, so
// both sides must agree: id 101 gives "ctl101".
QString ControlName(int32_t id) {
    return QStringLiteral("ctl%1").arg(id);
}

// Reads the driver string's c_str_ascii() bytes as UTF-8; FromQt goes back through the UTF-8 bytes
// of the QString.
QString ToQt(const KvString& text) {
    return QString::fromUtf8(text.c_str_ascii());
}

KvString FromQt(const QString& text) {
    return KvString(text.toUtf8().toStdString());
}

}  // namespace

CaptaluvoConfigWindow::CaptaluvoConfigWindow(IpDialogProc proc, QWidget* parent)
    : QDialog(parent), m_pProc(proc) {
    using namespace CaptaluvoDialogIds;
    setWindowTitle(QString::fromUtf8(TITLE));
    setObjectName(ControlName(IP_CONFIG_DIALOG_RESOURCE));
    // The grid has three columns. Rows 0 and 1 hold a label, a file edit and a browse button, row
    // 2 the device combo spanning columns 1 and 2, and row 3 the OK/Cancel box across all three.
    auto* grid = new QGridLayout(this);
    const auto addFile = [&](int row, const char* label, int32_t edit, int32_t browse) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        auto* line = new QLineEdit(this);
        line->setObjectName(ControlName(edit));
        grid->addWidget(line, row, 1);
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(ControlName(browse));
        // A focused browse button would otherwise become the default button that Enter presses.
        // Its click reaches the procedure as a command carrying the browse button's id.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, browse] { Command(browse); });
        grid->addWidget(button, row, 2);
    };
    addFile(0, "Grabber Configuration File", GRABBER_FILE, BROWSE_GRABBER_FILE);
    addFile(1, "Camera Configuration File", CAMERA_FILE, BROWSE_CAMERA_FILE);
    grid->addWidget(new QLabel(QStringLiteral("Device"), this), 2, 0);
    auto* devices = new QComboBox(this);
    devices->setObjectName(ControlName(DEVICE));
    grid->addWidget(devices, 2, 1, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(ControlName(IP_IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(ControlName(IP_IDCANCEL));
    // OK and Cancel do not close the window themselves: they reach the overridden accept and
    // reject, which only forward IP_IDOK or IP_IDCANCEL.
    connect(buttons, &QDialogButtonBox::accepted, this, &CaptaluvoConfigWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CaptaluvoConfigWindow::reject);
    grid->addWidget(buttons, 3, 0, 1, 3);
}

intptr_t CaptaluvoConfigWindow::Run() {
    // m_nResult stays -1 until EndDialog runs. If the procedure ends the dialog while handling
    // IP_WM_INITDIALOG, exec is skipped and the window is never shown. The wait cursor is cleared
    // afterwards in case the procedure left it on.
    m_nResult = -1;
    m_pProc(static_cast<IpDialogWindow*>(this), IP_WM_INITDIALOG, 0, 0);
    if (m_nResult == -1) {
        exec();
    }
    SetWaitCursor(false);
    return m_nResult;
}

void CaptaluvoConfigWindow::Command(int32_t id) {
    // The command id travels in wParam; lParam is always 0.
    m_pProc(static_cast<IpDialogWindow*>(this), IP_WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

void CaptaluvoConfigWindow::accept() {
    // QDialog::accept is never called, so the window stays open when the procedure refuses the
    // input, for example an unreadable file.
    Command(IP_IDOK);
}

void CaptaluvoConfigWindow::reject() {
    Command(IP_IDCANCEL);
}

void CaptaluvoConfigWindow::EndDialog(intptr_t result) {
    // The result is stored before done(), so Run returns it whether or not exec was running.
    m_nResult = result;
    QDialog::done(static_cast<int>(result));
}

QLineEdit* CaptaluvoConfigWindow::Edit(int32_t id) const {
    // Searches all descendants; a null result makes each accessor below a no-op.
    return findChild<QLineEdit*>(ControlName(id));
}

QComboBox* CaptaluvoConfigWindow::List(int32_t id) const {
    return findChild<QComboBox*>(ControlName(id));
}

void CaptaluvoConfigWindow::SetItemText(int32_t id, const KvString& text) {
    if (QLineEdit* edit = Edit(id)) {
        edit->setText(ToQt(text));
    }
}

KvString CaptaluvoConfigWindow::GetItemText(int32_t id) const {
    const QLineEdit* edit = Edit(id);
    return edit ? FromQt(edit->text()) : KvString();
}

void CaptaluvoConfigWindow::ResetList(int32_t id) {
    if (QComboBox* list = List(id)) {
        list->clear();
    }
}

void CaptaluvoConfigWindow::AddListItem(int32_t id, const KvString& text) {
    if (QComboBox* list = List(id)) {
        list->addItem(ToQt(text));
    }
}

void CaptaluvoConfigWindow::SetListSelection(int32_t id, int32_t index) {
    if (QComboBox* list = List(id)) {
        list->setCurrentIndex(index);
    }
}

int32_t CaptaluvoConfigWindow::GetListSelection(int32_t id) const {
    const QComboBox* list = List(id);
    // Gives -1 both when there is no combo and when the combo has no current item.
    return list ? list->currentIndex() : -1;
}

KvString CaptaluvoConfigWindow::GetListItem(int32_t id, int32_t index) const {
    const QComboBox* list = List(id);
    return list ? FromQt(list->itemText(index)) : KvString();
}

void CaptaluvoConfigWindow::SetWaitCursor(bool on) {
    // Qt keeps a stack of override cursors that needs one restore per set; the flag stops repeated
    // calls with the same value from stacking or over-popping.
    if (on == m_bWaitCursor) {
        return;
    }
    m_bWaitCursor = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}
