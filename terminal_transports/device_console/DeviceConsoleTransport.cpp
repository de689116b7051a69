// The camera console of a ZE Redeze: serial port 1 of the device, reached
// over its control channel with KvDevice.
#include <algorithm>
#include <cstdlib>

#include "ComServer.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "TransportPlugin.h"

namespace {

// How long one read of the port waits before the stop event is looked at again.
constexpr uint32_t POLL_SLICE_MS = 20;

// Records the description for the caller through ComSetErrorDescription and hands hr back
// unchanged, so each error path can end in one return statement.
HRESULT Failure(HRESULT hr, const std::string& description) {
    ComSetErrorDescription(description);
    return hr;
}

// One connection to the console port of a device reached through m_Device. Open must succeed
// before Send or Receive are used, and Close disconnects the device again.
class DeviceConsoleConnection final : public TransportConnection {
public:
    HRESULT Open(const TransportValues& values) override {
        const std::string address = values.at("DeviceAddress");
        const std::string baud = values.at("BaudRate");
        char* end = nullptr;
        const unsigned long rate = std::strtoul(baud.c_str(), &end, 10);
        if (address.empty()) {
            return Failure(E_INVALIDARG, "No device address is set for the camera console.");
        }
        // The whole text must be a number in range: "9600" passes, "96x" fails because end points
        // at 'x', and "0" and "2000000" fail the 1 to 1000000 check.
        if (baud.empty() || *end || rate == 0 || rate > 1000000) {
            return Failure(E_INVALIDARG, "The baud rate \"" + baud + "\" is not a rate.");
        }
        KvConfig config;
        config.AddDevice();
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        if (m_Device.Connect(config) != KvCode::OK) {
            return Failure(E_FAIL, "The device at " + address + " cannot be reached: " +
                                       m_Device.GetInfoString().str());
        }
        // The port is set to 8 data bits, no parity and one stop bit at the parsed rate; a baud
        // value of "19200" gives "8N1-19200".
        const std::string settings = "8N1-" + std::to_string(rate);
        // If the port setup or the clearing of its answer queue fails, the device is disconnected
        // again, so a failed Open leaves no connection behind.
        if (m_Device.SetPortConfig(KvDevice::PORT_CONSOLE, settings.c_str()) != KvCode::OK ||
            m_Device.ResetAnswerQueue(KvDevice::PORT_CONSOLE) != KvCode::OK) {
            // The reason is taken before Disconnect runs, so the message carries the device's text
            // from the failed call.
            const std::string reason = m_Device.GetInfoString().str();
            m_Device.Disconnect();
            return Failure(E_FAIL, "The camera console of " + address + " cannot be set to " +
                                       settings + ": " + reason);
        }
        // Set only after a full success; Send and Receive name this address in their error
        // messages.
        m_sAddress = address;
        return S_OK;
    }

    void Close() override { m_Device.Disconnect(); }

    HRESULT Send(const uint8_t* data, unsigned int* length, ComEvent*, DWORD) override {
        // The device takes the bytes into its transmit queue; it only waits
        // while that queue is full.
        if (m_Device.SendCommand(KvDevice::PORT_CONSOLE, data, *length) != KvCode::OK) {
            *length = 0;
            // On a refusal nothing counts as sent, since length was reset to 0.
            return Failure(E_FAIL, "The camera console of " + m_sAddress +
                                       " refused the bytes: " + m_Device.GetInfoString().str());
        }
        return S_OK;
    }

    // Reads in slices of at most POLL_SLICE_MS, so the stop event is checked between slices. On
    // every return, E_ABORT included, length holds the bytes read so far.
    HRESULT Receive(uint8_t* data, unsigned int* length, ComEvent* stop, DWORD timeoutMs,
                    bool waitAll) override {
        const unsigned int wanted = *length;
        *length = 0;
        const TransportDeadline deadline(timeoutMs);
        while (*length < wanted) {
            // TryTake consumes the stop signal, so one stop request aborts one call.
            if (stop && stop->TryTake()) {
                return E_ABORT;
            }
            const int left = deadline.PollTimeout();
            if (left == 0) {
                return S_OK;
            }
            // A negative remaining time is treated as no limit, and every slice is 20 ms. With 7
            // ms left the slice is 7 ms. At 0 the call has already ended with S_OK and whatever
            // arrived, possibly nothing.
            const uint32_t slice =
                left < 0 ? POLL_SLICE_MS : std::min<uint32_t>(POLL_SLICE_MS, static_cast<uint32_t>(left));
            // got goes in as the free space left in the buffer and comes back as the count
            // received.
            uint32_t got = wanted - *length;
            const KvResult result = m_Device.ReceiveAnswer(KvDevice::PORT_CONSOLE, data + *length,
                                                           &got, std::max<uint32_t>(slice, 1));
            if (result == KvCode::OK) {
                *length += got;
                // Without waitAll the first successful read ends the call: if wanted is 100 and 12
                // bytes arrive, the result is S_OK with length 12.
                if (!waitAll) {
                    return S_OK;
                }
            } else if (result != KvCode::TIMEOUT) {
                return Failure(E_FAIL, "The camera console of " + m_sAddress +
                                           " cannot be read: " + m_Device.GetInfoString().str());
            }
        }
        return S_OK;
    }

private:
    KvDevice m_Device;
    std::string m_sAddress;
};

}  // namespace

// Built once on first call as a function-local static and returned by reference; its factory
// lambda makes a fresh DeviceConsoleConnection for each connection. The address field has no
// default or choices, and the baud rate defaults to 9600, although Open accepts any rate up to
// 1000000.
const TransportDescription& ThisTransport() {
    static const TransportDescription description{
        ComGuid("{5C0E7A61-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        ComGuid("{5C0E7A62-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        "Kovra Camera Console Transport",
        "KovraTransports.CameraConsole.1",
        ComGuid("{5C0E7A63-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        "Camera Console (ZE Redeze)",
        ComGuid("{5C0E7A64-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        "Camera Console",
        {
            {"DeviceAddress", "&Device address:", "", {}, true},
            {"BaudRate", "&Baud rate:", "9600",
             {"9600", "19200", "38400", "57600", "115200"}, true},
        },
        [] { return std::make_unique<DeviceConsoleConnection>(); },
    };
    return description;
}
