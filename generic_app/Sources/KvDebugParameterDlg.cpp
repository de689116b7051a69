// Camera Parameter Access: a parameter of the camera (or of the GigE Vision
// device when there is no camera), by name.
#include <QComboBox>
#include <QLineEdit>

#include "KvApp.h"
#include "KvDebugPanels.h"
#include "KvPersistentRepository.h"
#include "KvQtText.h"

// Dialog id 152. Unlike the register panels, these fields have no "h" suffix, though Data Write
// and Data Read still hold hex.
KvDebugParameterDlg::KvDebugParameterDlg(QWidget* parent)
    : KvDebugPanel(152, tr("Camera Parameter Access"), parent) {
    m_pCommand =
        AddCombo(0, tr("Command:"), ID_COMMAND, {tr("Parameter Read"), tr("Parameter Write")});
    m_pName = AddField(1, tr("Param Name"), ID_NAME, false, false);
    // The name field starts empty rather than with the zeros AddField puts in.
    m_pName->clear();
    m_pWrite = AddField(2, tr("Data Write:"), ID_WRITE, false, false);
    SetReadBack(AddField(3, tr("Data Read:"), ID_READ, true, false));
}

void KvDebugParameterDlg::Execute(KvApp& app, const KvDebugLog& log) {
    DeviceSet* set = app.GetDeviceSet();
    // Needs only a device set, not a device, because parameters go through the set's object.
    if (!set) {
        log(QStringLiteral("Not connected..."));
        return;
    }
    const QString name = m_pName->text();
    const KvString key = KvFromQString(name);
    const QByteArray nameText = name.toLatin1();
    // Index 0 reads; any other index writes.
    if (m_pCommand->currentIndex() == 0) {
        int64_t value = 0;
        if (set->Object().GetParameter(key, value) != KvCode::OK) {
            log(QStringLiteral("Camera Parameter read error..."));
            return;
        }
        // Only the low 32 bits are logged and shown, so 0x100000002 appears as 00000002.
        const auto low = static_cast<uint32_t>(value);
        log(QString::asprintf("Camera Parameter read: %s   data: %08x", nameText.constData(), low));
        ShowReadBack(low);
        return;
    }
    const auto written = KvParseHex(m_pWrite->text());
    if (!written) {
        log(tr("Data Write must be a hexadecimal number."));
        return;
    }
    const int64_t value = *written;  // the low 32 bits, the high ones 0
    if (set->Object().SetParameter(key, value, false) != KvCode::OK) {
        log(QStringLiteral("Camera Parameter write error..."));
        return;
    }
    log(QString::asprintf("Camera Parameter write: %s   data: %08x", nameText.constData(),
                          *written));
    // Shows the value written, not one read back from the camera.
    ShowReadBack(*written);
}
