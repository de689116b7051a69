/*
 * Drives a grabber over two devices. The first is the grabber's own, connected from the
 * configuration's current entry; the second is held here and connected from the entry after it.
 * Connect connects the first and then the second, and undoes the first if the second fails.
 * Disconnect closes the second before the first, and the grabber counts as connected only while
 * both are.
 */
#include "KvGrabberMedium.h"

#include "KvConfig.h"
#include "KvXMLDocument.h"

namespace {

// The configuration is the caller's and may be shown while we connect, so the
// second entry is reached in a copy instead of moving the caller's current one.
KvResult CopyWithNextEntry(const KvConfig& config, KvConfig& copy) {
    // Each step runs only if the one before succeeded. A configuration with no entry after the
    // current one fails at GoNext.
    KvXMLDocument doc;
    KvResult result = doc.CreateDocument("KvGrabberMedium");
    if (result == KvCode::OK) {
        result = config.SaveToXML(doc);
    }
    if (result == KvCode::OK) {
        result = copy.LoadFromXML(doc);
    }
    if (result == KvCode::OK) {
        result = copy.GoNext();
    }
    return result;
}

}  // namespace

KvGrabberMedium::KvGrabberMedium() : m_pSecond(std::make_unique<KvDevice>()) {
    SetRepositoryName("KvGrabberMedium");
}

KvGrabberMedium::~KvGrabberMedium() = default;

KvDevice* KvGrabberMedium::GetDevice(uint32_t index) {
    // Index 1 is the second device; every other index is answered by the grabber.
    return index == 1 ? m_pSecond.get() : KvGrabber::GetDevice(index);
}

KvResult KvGrabberMedium::Connect(const KvConfig& config, uint32_t flags) {
    if (IsConnected()) {
        return KV_ERROR("KvGrabberMedium::Connect: the grabber is already connected",
                        KvCode::ALREADY_CONNECTED);
    }
    KvConfig second;
    // Checked before anything connects, so a missing second entry leaves both devices untouched.
    if (CopyWithNextEntry(config, second) != KvCode::OK) {
        return KV_ERROR(
            "KvGrabberMedium::Connect: medium mode needs a second device entry after the current "
            "one",
            KvCode::WRONG_STATE);
    }
    KvResult result = KvGrabber::Connect(config, flags);
    if (result != KvCode::OK) {
        return result;
    }
    result = m_pSecond->Connect(second, flags);
    if (result != KvCode::OK) {
        // The second device's error info is taken before the first is disconnected. The second's
        // result is what is returned.
        SetErrorInfo(*m_pSecond);
        KvGrabber::GetDevice()->Disconnect();
        return result;
    }
    return KvCode::OK;
}

KvResult KvGrabberMedium::Disconnect() {
    const KvResult second = m_pSecond->Disconnect();
    if (second != KvCode::OK) {
        SetErrorInfo(*m_pSecond);
    }
    const KvResult first = KvGrabber::Disconnect();
    // Both disconnects are always attempted, and a failure of the first device is reported over
    // one of the second.
    return first != KvCode::OK ? first : second;
}

bool KvGrabberMedium::IsConnected() const {
    return KvGrabber::IsConnected() && m_pSecond->IsConnected();
}
