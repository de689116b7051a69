#pragma once
// What the device utility windows do to the ZE Redeze, without their
// widgets: the serial link's settings text, the pulse generators and the PLC
// control bits through the device's extensions, and the wait for a reset
// device to answer the device finder again (WaitThread).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "KvString.h"
#include "KvThread.h"

class KvDevice;

// ---- serial link -----------------------------------------------------------
// The fixed entries of the serial port dialog's combos.
inline constexpr const char* KV_BAUD_RATES[] = {"9600",  "14400", "19200", "28800",
                                                "38400", "57600", "115200"};
inline constexpr const char* KV_DATA_BITS[] = {"7", "8"};
inline constexpr const char* KV_PARITIES[] = {"None", "Odd", "Even"};
inline constexpr const char* KV_STOP_BITS[] = {"1", "2"};
inline constexpr int KV_SERIAL_PORTS = 16;

// The combo indexes of the serial port dialog.
struct KvSerialChoice {
    int m_nBaudRate = 0;  // 9600
    int m_nDataBits = 1;  // 8
    int m_nParity = 0;    // None
    int m_nStopBits = 0;  // 1
    int m_nPort = 0;      // COM 1
};
// "8N1-9600": data bits, parity letter, stop bits, baud rate.
std::string KvSerialSettingsText(const KvSerialChoice& choice);
// The local port number (1..16).
inline uint32_t KvSerialPortNumber(const KvSerialChoice& choice) {
    return static_cast<uint32_t>(choice.m_nPort) + 1;
}

// ---- pulse generators (extensions of type 0) -------------------------------
inline constexpr uint32_t KV_PULSE_GENERATOR_TYPE = 0;
// One base block lasts (granularity + 1) times this.
inline constexpr uint64_t KV_PULSE_BASE_NS = 30;

struct KvPulseGenerator {
    uint32_t m_nWidth = 1;        // high duration, base blocks
    uint32_t m_nDelay = 1;        // low duration, base blocks
    uint32_t m_nGranularity = 0;  // base block = (granularity + 1) x 30 ns
    bool m_bPeriodic = false;
    uint8_t m_nLevelTriggered = 0;  // kept as read, never edited
};

// Refreshes the generator from the device and reads it.
KvResult KvReadPulseGenerator(KvDevice& device, uint32_t id, KvPulseGenerator& generator);
// Sets all five values and applies them.
KvResult KvWritePulseGenerator(KvDevice& device, uint32_t id, const KvPulseGenerator& generator);
// The range of the generator's granularity.
KvResult KvGranularityRange(KvDevice& device, uint32_t id, int64_t& min, int64_t& max);
// Nanoseconds with a comma between groups of three digits: "1,966,050".
std::string KvGroupedNanoseconds(uint64_t ns);

// ---- PLC control bits (extension 4101) -------------------------------------
inline constexpr uint32_t KV_PLC_CONTROL_EXTENSION = 4101;
inline constexpr int KV_PLC_BITS = 4;

struct KvPlcState {
    uint16_t m_nControlBits = 0;  // bit n = PLC_CTRLn
    uint16_t m_nInputs = 0;       // bit n = An
};
KvResult KvReadPlcState(KvDevice& device, KvPlcState& state);
// Sets (on) or clears control bit n, on this device or, with broadcast, on
// every ZE Redeze.
KvResult KvSetPlcBit(KvDevice& device, int bit, bool on, bool broadcast);

// ---- reset and find again --------------------------------------------------
// Resets the device, then asks the device finder until the device with the
// same MAC address answers. Done runs once it answered (never after Stop),
// on the worker thread.
class WaitThread : public KvThread {
public:
    // The finder's answer time-out for one search (ms).
    static constexpr uint32_t FIND_TIMEOUT_MS = 100;

    WaitThread(KvDevice& device, std::function<void()> done);
    ~WaitThread() override;

    // Whether the device came back with another IP address; valid once Done ran.
    bool AddressChanged() const { return m_bAddressChanged.load(); }
    // The reset's own result (0 when the device took it).
    KvResult GetResetResult() const { return m_nResetResult.load(); }

protected:
    KvResult Body() override;

private:
    KvDevice& m_Device;
    std::function<void()> m_fDone;
    KvString m_sMac;
    KvString m_sIp;
    std::atomic<bool> m_bAddressChanged{false};
    std::atomic<KvResult> m_nResetResult{KvCode::OK};
};
