/*
 * Moves one video controller register between m_nData and the grabber's device. Save writes it
 * only when m_bWrite is set, and Load reads it into m_nData. Both go first through Device, which
 * checks the connection and the register address.
 */
#include "KvVideoControllerExtension.h"

#include <string>

#include "KvCaptureRegisters.h"
#include "KvGrabber.h"

KvResult KvVideoControllerExtension::Device(KvGrabber* grabber, KvDevice*& device) {
    device = grabber ? grabber->GetDevice() : nullptr;
    if (!device || !device->IsConnected()) {
        return KV_ERROR("The video controller needs a connected grabber", KvCode::WRONG_STATE);
    }
    if (m_nAddress >= KvCaptureReg::VC_REGISTERS) {
        return KV_ERROR("The video controller has no register " + std::to_string(m_nAddress),
                        KvCode::INVALID_ARGUMENT);
    }
    return KvCode::OK;
}

KvResult KvVideoControllerExtension::Save(KvGrabber* grabber) {
    KvDevice* device = nullptr;
    if (const KvResult r = Device(grabber, device); r != KvCode::OK) {
        return r;
    }
    // With m_bWrite clear, Save touches no register at all.
    if (!m_bWrite) {
        return KvCode::OK;  // a read: Load fetches the register
    }
    if (device->WriteRegister(KvCaptureReg::VideoControllerRegister(m_nAddress), m_nData) !=
        KvCode::OK) {
        // The device's error info is copied onto this object, and its code is returned.
        return SetErrorInfo(*device);
    }
    return KvCode::OK;
}

KvResult KvVideoControllerExtension::Load(KvGrabber* grabber) {
    KvDevice* device = nullptr;
    if (const KvResult r = Device(grabber, device); r != KvCode::OK) {
        return r;
    }
    if (device->ReadRegister(KvCaptureReg::VideoControllerRegister(m_nAddress), &m_nData) !=
        KvCode::OK) {
        return SetErrorInfo(*device);
    }
    return KvCode::OK;
}
