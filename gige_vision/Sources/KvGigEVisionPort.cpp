/*
 * Carries the node map's register reads and writes to the toolkit device, which talks to the
 * camera. A read of four bytes goes through ReadRegister and is turned into device byte order, and
 * a longer read goes through ReadMemory. A write of up to four bytes goes through WriteRegister,
 * and a longer one through WriteMemory. A continuous-start flag set by SetContinuousStart is
 * consumed by the next Read or Write. Writes to the control, message-channel and stream-channel
 * registers that IsWritable rejects are dropped without error. Any failing transfer raises a
 * GenICam RuntimeException.
 */
#include "KvGigEVisionPort.h"

#include <arpa/inet.h>

#include <cstring>

#include "KvDevice.h"
#include "KvGvcp.h"

// Holds a reference to the toolkit device, which must outlive the port, and the pending
// continuous-start request, which lasts for one access only.
struct KvGigEVisionPortImpl : public KvObject {
    explicit KvGigEVisionPortImpl(KvDevice& device) : m_Device(device) {}
    KvDevice& m_Device;
    bool m_bContinuousStart = false;
};

// TakeFlags hands FLAG_CONTINUOUS_START straight to the toolkit device as its access flag, so the
// two values must stay equal.
static_assert(KvGigEVisionPort::FLAG_CONTINUOUS_START == KvDevice::ACCESS_CONTINUOUS_START,
              "the port passes the toolkit device's own access flag");

namespace {
// The stream channel registers repeat every 64 bytes from SCP0 on.
constexpr int64_t SC_REGISTER_STRIDE = 0x40;
// Addresses above this are never treated as stream channel registers by IsWritable.
constexpr int64_t SC_REGISTER_END = 0x9FFF;
}  // namespace

KvGigEVisionPort::KvGigEVisionPort(KvDevice& device)
    : m_pImpl(std::make_unique<KvGigEVisionPortImpl>(device)) {}

KvGigEVisionPort::~KvGigEVisionPort() = default;

GenApi::EAccessMode KvGigEVisionPort::GetAccessMode() const {
    return GenApi::RW;
}

void KvGigEVisionPort::SetContinuousStart(bool continuous) {
    m_pImpl->m_bContinuousStart = continuous;
}

// Reads and clears the request in one step, so only the first access after SetContinuousStart
// carries the flag.
uint32_t KvGigEVisionPort::TakeFlags() {
    const bool continuous = m_pImpl->m_bContinuousStart;
    m_pImpl->m_bContinuousStart = false;
    return continuous ? FLAG_CONTINUOUS_START : 0;
}

bool KvGigEVisionPort::IsWritable(int64_t address) {
    using namespace Gvcp::Reg;
    if (address == CCP || address == MCP || address == MCDA) {
        return false;
    }
    // For a stream channel address, the position inside its 64-byte block picks the register. For
    // example, SCP0 + 0x40 gives offset 0, the port register of the next channel, and is refused.
    if (address >= SCP0 && address <= SC_REGISTER_END) {
        const int64_t offset = (address - SCP0) % SC_REGISTER_STRIDE;
        if (offset == 0 || offset == SCDA0 - SCP0) {
            return false;
        }
    }
    return true;
}

void KvGigEVisionPort::Read(void* buffer, int64_t address, int64_t length) {
    const uint32_t flags = TakeFlags();
    // Only the low 32 bits of the length are kept.
    const auto words = static_cast<int32_t>(length & 0xFFFFFFFF);
    KvResult result = KvCode::OK;
    // A length of exactly four is one register, so the toolkit's host-order value is converted
    // here.
    if (words == 4) {
        uint32_t value = 0;
        result = m_pImpl->m_Device.ReadRegister(static_cast<uint32_t>(address), &value, flags);
        if (result == KvCode::OK) {
            // The toolkit answers in host order; the node map sees device memory.
            const uint32_t wire = htonl(value);
            std::memcpy(buffer, &wire, 4);
        }
    } else if (words > 4) {
        uint32_t count = static_cast<uint32_t>(words);
        // On entry count holds the requested length in bytes.
        result =
            m_pImpl->m_Device.ReadMemory(static_cast<uint32_t>(address), buffer, &count, flags);
    } else {
        // A length below four, or one whose low 32 bits are zero or negative, returns with the
        // buffer untouched.
        return;
    }
    if (result != KvCode::OK) {
        GENICAM_RAISE(RuntimeException,
                      "Unable to perform read register at address 0x%llx with length %lld",
                      static_cast<unsigned long long>(address), static_cast<long long>(length));
    }
}

void KvGigEVisionPort::Write(const void* buffer, int64_t address, int64_t length) {
    // The flag is taken before the writability check, so a dropped write still clears a pending
    // continuous start.
    const uint32_t flags = TakeFlags();
    if (!IsWritable(address)) {
        return;  // the toolkit device keeps its own values there
    }
    const auto words = static_cast<int32_t>(length & 0xFFFFFFFF);
    if (words <= 0) {
        return;  // nothing to write
    }
    KvResult result = KvCode::OK;
    if (words <= 4) {
        // Only the bytes given are read; a shorter value is padded with zeros.
        uint8_t bytes[4] = {};
        // Copying only the given bytes keeps a short value from reading past the caller's buffer.
        // A two-byte value fills bytes 0 and 1, and bytes 2 and 3 stay zero.
        std::memcpy(bytes, buffer, static_cast<size_t>(words));
        uint32_t wire = 0;
        std::memcpy(&wire, bytes, 4);
        // The node map's bytes are in device order, and ntohl turns them into the host value that
        // WriteRegister expects.
        result =
            m_pImpl->m_Device.WriteRegister(static_cast<uint32_t>(address), ntohl(wire), flags);
    } else {
        result = m_pImpl->m_Device.WriteMemory(static_cast<uint32_t>(address), buffer,
                                               static_cast<uint32_t>(words), flags);
    }
    if (result != KvCode::OK) {
        GENICAM_RAISE(RuntimeException,
                      "Unable to perform write register at address 0x%llx with length %lld",
                      static_cast<unsigned long long>(address), static_cast<long long>(length));
    }
}
