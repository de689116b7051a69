/*
 * Small device helpers: a serial-settings label, reads and writes of a pulse generator and of PLC
 * bits through a device extension, a digit grouper for nanosecond values, and a thread that resets
 * a device and waits for it to come back. The extension helpers share one pattern. KvGetExtension
 * yields the extension or leaves its failure code in result. Every parameter call in a braced list
 * runs before any result is checked. The first failing code is returned after the extension's
 * error info is copied to the device, and output arguments are assigned only when every read
 * succeeded.
 */
#include "KvDeviceUtilities.h"

#include <cstdio>

#include "GvcpDiscovery.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"
#include "KvDeviceFinder.h"

namespace {

// Parameter indices passed to the extension's GetParameter, SetParameter and GetParameterRange;
// the pulse generator helpers use the first set and the PLC helpers the second.
enum PulseParam : uint32_t { WIDTH = 0, DELAY = 1, GRANULARITY = 2, PERIODIC = 3, LEVEL = 4 };
enum PlcParam : uint32_t { SET_MASK = 0, CLEAR_MASK = 1, BROADCAST = 2, BITS = 4, INPUTS = 5 };

constexpr char PARITY_LETTERS[] = {'N', 'O', 'E'};

// Returns index when it lies inside table and 0 otherwise, so a stored choice out of range shows
// the table's first entry: with a three-entry table, both -1 and 3 give 0.
template <typename T>
int Clamp(int index, const T& table) {
    return index >= 0 && index < static_cast<int>(std::size(table)) ? index : 0;
}

}  // namespace

// Joins data bits, parity letter and stop bits, then a dash and the baud rate, each looked up from
// the choice's indices; parity 1 gives 'O'. snprintf cuts any text longer than 31 characters.
std::string KvSerialSettingsText(const KvSerialChoice& choice) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%c%s-%s",
                  KV_DATA_BITS[Clamp(choice.m_nDataBits, KV_DATA_BITS)],
                  PARITY_LETTERS[Clamp(choice.m_nParity, PARITY_LETTERS)],
                  KV_STOP_BITS[Clamp(choice.m_nStopBits, KV_STOP_BITS)],
                  KV_BAUD_RATES[Clamp(choice.m_nBaudRate, KV_BAUD_RATES)]);
    return text;
}

KvResult KvReadPulseGenerator(KvDevice& device, uint32_t id, KvPulseGenerator& generator) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* extension = KvGetExtension(device, id, result);
    if (!extension) {
        return result;
    }
    // The extension is refreshed before its values are read; a failed refresh is returned without
    // copying error info to the device.
    if (const KvResult refreshed = extension->Refresh(); refreshed != KvCode::OK) {
        return refreshed;
    }
    KvPulseGenerator read;
    // The braced list evaluates all five reads in order before the loop looks at them, so later
    // reads still happen after an earlier one fails; the first failing code wins.
    for (const KvResult r : {extension->GetParameter(WIDTH, read.m_nWidth),
                             extension->GetParameter(DELAY, read.m_nDelay),
                             extension->GetParameter(GRANULARITY, read.m_nGranularity),
                             extension->GetParameter(PERIODIC, read.m_bPeriodic),
                             extension->GetParameter(LEVEL, read.m_nLevelTriggered)}) {
        if (r != KvCode::OK) {
            device.SetErrorInfo(*extension);
            return r;
        }
    }
    generator = read;
    return KvCode::OK;
}

KvResult KvWritePulseGenerator(KvDevice& device, uint32_t id, const KvPulseGenerator& generator) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* extension = KvGetExtension(device, id, result);
    if (!extension) {
        return result;
    }
    // Nothing is applied unless all five values were accepted; the result of Apply is then the
    // function's result.
    for (const KvResult r : {extension->SetParameter(WIDTH, generator.m_nWidth),
                             extension->SetParameter(DELAY, generator.m_nDelay),
                             extension->SetParameter(GRANULARITY, generator.m_nGranularity),
                             extension->SetParameter(PERIODIC, generator.m_bPeriodic),
                             extension->SetParameter(LEVEL, generator.m_nLevelTriggered)}) {
        if (r != KvCode::OK) {
            device.SetErrorInfo(*extension);
            return r;
        }
    }
    return extension->Apply();
}

KvResult KvGranularityRange(KvDevice& device, uint32_t id, int64_t& min, int64_t& max) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* extension = KvGetExtension(device, id, result);
    return extension ? extension->GetParameterRange(GRANULARITY, min, max) : result;
}

// Inserts a comma every three digits from the right; working right to left leaves the positions
// still to visit unchanged. For 1234567, commas go in at 4 and then at 1, giving 1,234,567; values
// under 1000 stay as they are.
std::string KvGroupedNanoseconds(uint64_t ns) {
    std::string digits = std::to_string(ns);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return digits;
}

KvResult KvReadPlcState(KvDevice& device, KvPlcState& state) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* extension = KvGetExtension(device, KV_PLC_CONTROL_EXTENSION, result);
    if (!extension) {
        return result;
    }
    KvPlcState read;
    for (const KvResult r : {extension->GetParameter(BITS, read.m_nControlBits),
                             extension->GetParameter(INPUTS, read.m_nInputs)}) {
        if (r != KvCode::OK) {
            device.SetErrorInfo(*extension);
            return r;
        }
    }
    state = read;
    return KvCode::OK;
}

KvResult KvSetPlcBit(KvDevice& device, int bit, bool on, bool broadcast) {
    KvResult result = KvCode::OK;
    KvDeviceExtension* extension = KvGetExtension(device, KV_PLC_CONTROL_EXTENSION, result);
    if (!extension) {
        return result;
    }
    // Only the chosen bit is set in one mask, and the other mask is zero: bit 3 on sends set
    // 0x0008 and clear 0, while off sends set 0 and clear 0x0008. bit must be 0 to 15 to fit the
    // 16-bit masks.
    const auto mask = static_cast<uint16_t>(1u << bit);
    for (const KvResult r :
         {extension->SetParameter(SET_MASK, static_cast<uint16_t>(on ? mask : 0)),
          extension->SetParameter(CLEAR_MASK, static_cast<uint16_t>(on ? 0 : mask)),
          extension->SetParameter(BROADCAST, broadcast)}) {
        if (r != KvCode::OK) {
            device.SetErrorInfo(*extension);
            return r;
        }
    }
    return extension->Apply();
}

// The MAC and IP address are read before Start, so Body compares what the finder reports with the
// device as it was before its reset.
WaitThread::WaitThread(KvDevice& device, std::function<void()> done)
    : KvThread(KvThreadPriority::NORMAL), m_Device(device), m_fDone(std::move(done)) {
    m_Device.GetParameter(KvDeviceParam::MAC_ADDRESS, m_sMac);
    m_Device.GetParameter(KvDeviceParam::IP_ADDRESS, m_sIp);
    Start();
}

WaitThread::~WaitThread() {
    Stop();
}

// Resets the device, keeping the result in m_nResetResult, then searches whatever that result was,
// until a record with the saved MAC appears or a stop is asked for. m_bAddressChanged tells
// whether the device came back at another IP address.
KvResult WaitThread::Body() {
    m_nResetResult = m_Device.Reset();
    // The device may come back at its old address or, where the network can
    // broadcast, at any other one.
    KvFindOptions options;
    options.m_Addresses = {m_sIp};
    options.m_Interfaces = GvcpDiscovery::BroadcastInterfaces();
    // Without a broadcast interface, only the old address is asked.
    options.m_bBroadcast = !options.m_Interfaces.empty();
    options.m_nAnswerTimeoutMs = FIND_TIMEOUT_MS;
    while (!IsStopping()) {
        KvDeviceFinder finder;
        std::vector<KvDeviceRecord> found;
        finder.Find(options, found);
        for (const KvDeviceRecord& record : found) {
            if (record.m_sMac == m_sMac) {
                m_bAddressChanged = record.m_sIp != m_sIp;
                // A stop asked for during the search skips the callback, but the result is still
                // OK.
                if (!IsStopping()) {
                    m_fDone();
                }
                return KvCode::OK;
            }
        }
        // A device that is still booting may refuse at once rather than stay
        // silent for the finder's time-out.
        Sleep(FIND_TIMEOUT_MS / 2);
    }
    return KvCode::ABORTED;
}
