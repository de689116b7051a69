// The device utility commands of KvApp: the reset wait dialog of Reset IP
// Device, save to flash, the serial link of a system serial port, and the two
// modeless windows of the pulse generators and the PLC control bits.
#include <QWidget>

#include "KvApp.h"
#include "KvAppCommands.h"
#include "KvDevice.h"
#include "KvDeviceUtilityDialogs.h"
#include "KvPropertySheet.h"
#include "KvQtText.h"

bool KvApp::HasResetDialog() const {
    return true;
}

bool KvApp::RunResetDialog(KvDevice& device, bool& addressChanged) {
    KvResetDialog dialog(device, m_pSheet.get());
    const bool back = dialog.exec() == QDialog::Accepted;
    addressChanged = back && dialog.AddressChanged();
    return back;
}

void KvApp::OnSaveToFlash() {
    KvDevice* device = m_pDeviceSet ? m_pDeviceSet->GetDevice() : nullptr;
    if (!device) {
        return;
    }
    KvFlashOffer offer;
    offer.m_bRadioPairs = m_Options.m_bFlashRadioPairs;
    int64_t mode = 0;
    mConfig.GetParameter(KvConfigParam::COMMUNICATION_MODE, mode);
    if (offer.m_bRadioPairs && KvCommunicationMode::IsGigEVision(mode)) {
        // Reached as a GigE Vision device, it boots in its default state;
        // firmware before 1.21 boots in its default configuration too.
        offer.m_bDefaultStateOnly = true;
        int64_t major = 0, minor = 0;
        device->GetParameter(KvDeviceParam::FIRMWARE_MAJOR, major);
        device->GetParameter(KvDeviceParam::FIRMWARE_MINOR, minor);
        offer.m_bDefaultConfigurationOnly = major * 100 + minor < 121;
    }
    FlashConfigDialog dialog(m_pSheet.get(), offer);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (device->SaveConfiguration(dialog.m_bSaveIp, dialog.m_bSaveName, dialog.m_bSaveConfig,
                                  dialog.m_bSaveState) != KvCode::OK) {
        Message(device->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        return;
    }
    Message("Device configuration was saved successfully!", KvMB::OK | KvMB::ICONINFORMATION);
}

void KvApp::OnSerialLink() {
    KvDevice* device = m_pDeviceSet ? m_pDeviceSet->GetDevice() : nullptr;
    if (!device) {
        return;
    }
    if (device->IsSystemSerialPortEnabled()) {
        if (device->DisableSystemSerialPort() != KvCode::OK) {
            Message(device->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
        }
    } else {
        KvSerialConfigDialog dialog(m_pSheet.get());
        if (dialog.exec() == QDialog::Accepted) {
            const KvSerialChoice choice = dialog.Choice();
            if (device->EnableSystemSerialPort(KvDevice::PORT_CONSOLE, KvSerialPortNumber(choice),
                                               KvSerialSettingsText(choice).c_str()) !=
                KvCode::OK) {
                Message(device->GetInfoString(), KvMB::OK | KvMB::ICONERROR);
            }
        }
    }
    UpdateMenu();
}

QWidget* KvApp::GetToolWindow(int id) const {
    return id == KvCmd::SIGNAL_DIALOG  ? m_pSignalDialog.data()
           : id == KvCmd::GPIO_CONTROL ? m_pGPIOControlPage.data()
                                       : nullptr;
}

void KvApp::ToggleToolWindow(int id) {
    QPointer<QWidget>& window = id == KvCmd::SIGNAL_DIALOG ? m_pSignalDialog : m_pGPIOControlPage;
    KvDevice* device = m_pDeviceSet ? m_pDeviceSet->GetDevice() : nullptr;
    if (window) {
        window->close();
    } else if (device) {
        if (id == KvCmd::SIGNAL_DIALOG) {
            window = new KvSignalDialog(*device);
        } else {
            window = new KvGPIOControlPage(*device);
        }
        // The close box ends the window the way the command does.
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &QObject::destroyed, this, &KvApp::UpdateMenu, Qt::QueuedConnection);
        window->show();
    }
    UpdateMenu();
}

void KvApp::CloseToolWindows() {
    // Directly: they work on the device that is going, and no event loop may
    // run before it goes.
    delete m_pSignalDialog.data();
    delete m_pGPIOControlPage.data();
}
