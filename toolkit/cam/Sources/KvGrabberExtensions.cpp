// The grabber's extensions: the settings blocks a decoder capture module
// lists in its directory (toolkit/protocol/README.md).
#include <string>
#include <vector>

#include "KvByteOrder.h"
#include "KvCaptureRegisters.h"
#include "KvGrabber.h"
#include "KvGrabberExtension.h"
#include "KvOurProtocol.h"

namespace C = KvCaptureReg;

void KvGrabber::DropExtensions() {
    std::lock_guard lock(m_mExtensions);
    m_Extensions.clear();
    m_bExtensionsRead = false;
}

// A device that is not ours, older than the capture module, or fitted with a
// module without decoders has no extensions; that is no failure.
void KvGrabber::ReadExtensions() {
    m_bExtensionsRead = true;
    KvDevice& device = *m_pDevice;
    if (!KvSpeaksOurProtocol(device, KvDeviceReg::MINOR_CAPTURE_MODULE)) {
        return;
    }
    uint32_t count = 0;
    if (device.ReadRegister(C::DIRECTORY, &count) != KvCode::OK || count > C::DIRECTORY_MAX) {
        device.ClearErrorInfo();
        return;
    }
    std::vector<uint8_t> entries(8 * size_t{count});
    uint32_t size = static_cast<uint32_t>(entries.size());
    if (count == 0 || device.ReadMemory(C::DIRECTORY + 4, entries.data(), &size) != KvCode::OK) {
        device.ClearErrorInfo();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t type = KvBigEndian::Get32(&entries[8 * i]);
        const uint32_t offered = KvBigEndian::Get32(&entries[8 * i + 4]);
        if (C::SettingsOf(type & C::GROUP_MASK).empty() || m_Extensions.contains(type)) {
            continue;  // a block this toolkit does not know
        }
        auto extension = std::make_unique<KvGrabberExtension>(device, type, offered);
        // Start from what the module holds (an earlier session may have set it).
        if (extension->Refresh() == KvCode::OK) {
            m_Extensions[type] = std::move(extension);
        }
    }
}

KvGrabberExtension* KvGrabber::GetExtension(uint32_t type) {
    std::lock_guard lock(m_mExtensions);
    if (!m_bExtensionsRead && m_pDevice->IsConnected()) {
        ReadExtensions();
    }
    const auto found = m_Extensions.find(type);
    if (found == m_Extensions.end()) {
        KV_ERROR("The grabber has no extension of type " + std::to_string(type),
                 KvCode::NOT_SUPPORTED);
        return nullptr;
    }
    return found->second.get();
}

uint32_t KvGrabber::GetExtensionCountByType(uint32_t type) {
    std::lock_guard lock(m_mExtensions);
    if (!m_bExtensionsRead && m_pDevice->IsConnected()) {
        ReadExtensions();
    }
    return m_Extensions.contains(type) ? 1 : 0;
}
