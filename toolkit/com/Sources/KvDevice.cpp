/*
 * Connects to a GigE Vision device over a GVCP control channel and mirrors what it learns about
 * the device into a parameter repository. Connect reads the address, the multicast role and the
 * timing from a KvConfig, copies the timing into this repository's range-checked parameters, then
 * opens the client, optionally forces the IP, reads the device facts, takes control, starts the
 * heartbeat and finally link supervision; Disconnect undoes these in reverse and resets the values
 * only the device sets. Those values stay read-only and are written only through Store, which
 * works together with a thread-local flag that OnParameterSet checks. Every register and memory
 * call first goes through CheckConnected.
 */
#include "KvDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GvcpClient.h"
#include "GvcpDiscovery.h"
#include "KvConfig.h"
#include "KvDeviceRegisters.h"
#include "KvDialogHook.h"
#include "KvGvcp.h"
#include "KvMacText.h"
#include "KvStreamChannel.h"

namespace {

namespace Cfg = KvConfigParam;

// Value of the config's multi-target mode that selects multicast; whether this side is then master
// or slave comes from the separate master setting.
constexpr int64_t MULTICAST = 1;

// Set while the device itself stores a value its users may only read.
thread_local bool t_bInternalStore = false;

// The same nine ids the constructor marks read-only; OnParameterSet refuses a write to any of them
// unless Store is running on the calling thread.
bool IsReadOnlyForUsers(uint32_t id) {
    return id == KvDeviceParam::IP_ADDRESS || id == KvDeviceParam::MAC_ADDRESS ||
           id == KvDeviceParam::COMMUNICATION_MODE || id == KvDeviceParam::CONTROL ||
           id == KvDeviceParam::DATA_CHANNELS || id == KvDeviceParam::MODULE_TYPE ||
           id == KvDeviceParam::MODULE_FEATURES || id == KvDeviceParam::FIRMWARE_MAJOR ||
           id == KvDeviceParam::FIRMWARE_MINOR;
}

// "1.21.3 build 7" reads as 1 and 21; a text that does not begin with two
// numbers and a dot between them reads as 0 and 0.
std::pair<int64_t, int64_t> FirmwareVersion(const std::vector<uint8_t>& text) {
    unsigned major = 0, minor = 0;
    // The text ends at the first zero byte, or at the end of the field when it holds none, so
    // padding after a terminator is never parsed.
    const std::string version(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}));
    // %5u takes at most five digits per number: "123456.1" reads 12345, then finds a 6 where the
    // dot is expected, gives only one match and so returns 0 and 0.
    if (std::sscanf(version.c_str(), "%5u.%5u", &major, &minor) != 2) {
        return {0, 0};
    }
    return {major, minor};
}

// "[a.b.c.d]" or "a.b.c.d" to "a.b.c.d".
KvString WithoutBrackets(const KvString& text) {
    std::string s = text.str();
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
        s = s.substr(1, s.size() - 2);
    }
    return KvString(s);
}

// The connection's timing: the limits the options pages check the user's
// values against, and what Connect accepts from an entry. An acknowledge is due
// within a minute at the very most; a whole image may take ten (long exposures,
// triggers); a packet is a whole IP datagram, from the 576 bytes every host
// takes to the 16-bit limit of the stream packet size; the heartbeat beats at
// least every minute, and the device may wait up to ten before it drops its
// controller (0: the expiration is left to the device).
struct TimingParameter {
    // Id of this value in the device's own repository.
    uint32_t m_nId;
    // Id of the same value in KvConfig, which Connect reads.
    uint32_t m_nConfigId;
    const char* m_pName;
    int64_t m_nMin;
    int64_t m_nMax;
    // Registered as the repository default and used by Connect when the config holds no value.
    int64_t m_nDefault;
    const char* m_pDescription;
};

constexpr int64_t MINUTE_MS = 60000;
// Smallest nonzero expiration OnParameterSet accepts; the table range starts at 0 so that 0 itself
// stays allowed.
constexpr int64_t SHORTEST_EXPIRATION_MS = 500;

// RegisterParameters adds these and Connect checks them in this order, so when several config
// values are out of range the first one here is the one reported.
constexpr TimingParameter TIMING_PARAMETERS[] = {
    {KvDeviceParam::ANSWER_TIMEOUT, Cfg::ANSWER_TIMEOUT, "Answer Timeout", 1, MINUTE_MS, 500,
     "Time to wait for the acknowledge of a command (ms)"},
    {KvDeviceParam::FIRST_PACKET_TIMEOUT, Cfg::FIRST_PACKET_TIMEOUT, "First Packet Timeout", 0,
     10 * MINUTE_MS, 0,
     "Time to wait for the first packet of an image (ms); 0 leaves it to the request time-out"},
    {KvDeviceParam::PACKET_TIMEOUT, Cfg::PACKET_TIMEOUT, "Packet Timeout", 1, MINUTE_MS, 500,
     "Time to wait between two packets of an image (ms)"},
    {KvDeviceParam::REQUEST_TIMEOUT, Cfg::REQUEST_TIMEOUT, "Request Timeout", 1, 10 * MINUTE_MS,
     5000, "Time to wait for a whole image (ms)"},
    {KvDeviceParam::RETRY_COUNT, Cfg::RETRY_COUNT, "Command Retry Count", 0, 100, 3,
     "Times a command is sent again after its acknowledge timed out"},
    {KvDeviceParam::PACKET_SIZE, Cfg::PACKET_SIZE, "Packet Size", 576, 65535, 1500,
     "Size of a stream packet as a whole IP datagram (bytes)"},
    {KvDeviceParam::HEARTBEAT_INTERVAL, Cfg::HEARTBEAT_INTERVAL, "Heartbeat Interval", 100,
     MINUTE_MS, 1000, "Time between two heartbeats of a controlling connection (ms)"},
    {KvDeviceParam::HEARTBEAT_EXPIRATION, Cfg::HEARTBEAT_EXPIRATION, "Heartbeat Expiration", 0,
     10 * MINUTE_MS, 3000,
     "Time after which a device without heartbeat drops its controller (ms): 0, or 500 and more"},
};

template <typename T>
T ReadOr(const KvConfig& config, uint32_t id, T fallback) {
    // Gives the fallback whenever GetParameter does not return OK, for example when the config
    // holds no such entry.
    T value{};
    return config.GetParameter(id, value) == KvCode::OK ? value : fallback;
}

}  // namespace

// The client lives as long as the device: Connect opens it and Disconnect closes it, and nothing
// shown here replaces or resets the pointer.
KvDevice::KvDevice() : m_pClient(std::make_unique<GvcpClient>()) {
    SetRepositoryName("KvDevice");
    RegisterParameters();
    // Values only the device sets carry the read-only bit too, so that
    // loading a saved configuration passes them over instead of failing.
    for (uint32_t id :
         {KvDeviceParam::IP_ADDRESS, KvDeviceParam::MAC_ADDRESS, KvDeviceParam::COMMUNICATION_MODE,
          KvDeviceParam::CONTROL, KvDeviceParam::DATA_CHANNELS, KvDeviceParam::MODULE_TYPE,
          KvDeviceParam::MODULE_FEATURES, KvDeviceParam::FIRMWARE_MAJOR,
          KvDeviceParam::FIRMWARE_MINOR}) {
        SetAttributes(id, KV_ATTRIBUTE_READ_ONLY);
    }
}

// Disconnect returns at once when not connected, so destroying a device that never connected sends
// nothing.
KvDevice::~KvDevice() {
    Disconnect();
}

void KvDevice::RegisterParameters() {
    using namespace KvDeviceParam;
    // The table drives name, range and default of each timing value together, so adding a row is
    // enough to register one more.
    for (const TimingParameter& t : TIMING_PARAMETERS) {
        AddParameter(t.m_pName, KvParameterType::INT64, t.m_nId, t.m_pDescription);
        SetParameterRange(t.m_nId, t.m_nMin, t.m_nMax);
        SetParameterDefault(t.m_nId, t.m_nDefault);
    }
    AddParameter("IP Address", KvParameterType::TEXT, IP_ADDRESS,
                 "Address of the connected device, \"[a.b.c.d]\"");
    AddParameter("MAC Address", KvParameterType::TEXT, MAC_ADDRESS,
                 "MAC address of the connected device");
    AddParameter("Communication Mode", KvParameterType::INT64, COMMUNICATION_MODE,
                 "Communication mode of the connection; 0 while not connected");
    AddParameter("Device Name", KvParameterType::TEXT, DEVICE_NAME,
                 "User-defined name of the device");
    AddParameter("Connection Losses", KvParameterType::INT64, CONNECTION_LOSSES,
                 "How often the device was lost since this was set to 0");
    // The loss counter is the only other value with a range: anything from 0 up, which lets a user
    // set it back to 0.
    SetParameterRange(CONNECTION_LOSSES, 0, INT64_MAX);
    AddParameter("Control", KvParameterType::INT64, CONTROL,
                 "0 while connected as a multicast slave, else 1");
    // 1 matches the value Disconnect stores back, so an unconnected device always shows itself as
    // master.
    SetParameterDefault(CONTROL, int64_t{1});
    AddParameter("Data Channels", KvParameterType::INT64, DATA_CHANNELS,
                 "Number of stream channels of the device");
    AddParameter("Command Port", KvParameterType::UINT16, COMMAND_PORT,
                 "Local port of the control channel; 0 lets the system choose");
    AddParameter("Interrupt Port", KvParameterType::UINT16, INTERRUPT_PORT,
                 "Local port of the interrupt channel; 0 lets the system choose");
    AddParameter("Data Port", KvParameterType::UINT16, DATA_PORT,
                 "First local port of the data channels; 0 lets the system choose");
    AddParameter("Automatic Packet Size", KvParameterType::BOOL, AUTOMATIC_PACKET_SIZE,
                 "Let the data channels find the largest packet size");
    AddParameter("Module Type", KvParameterType::UINT8, MODULE_TYPE,
                 "Type of the capture module that carries the camera; 0 when unknown");
    AddParameter("Firmware Major Version", KvParameterType::INT64, FIRMWARE_MAJOR,
                 "Major number of the firmware version the device reports; 0 when unknown");
    AddParameter("Firmware Minor Version", KvParameterType::INT64, FIRMWARE_MINOR,
                 "Minor number of the firmware version the device reports; 0 when unknown");
    AddParameter("Module Features", KvParameterType::UINT8, MODULE_FEATURES,
                 "Feature bits of the capture module");
}

KvResult KvDevice::OnParameterSet(uint32_t, uint32_t id, const KvString& name, bool,
                                  const KvString&, int64_t intValue, double) {
    // A write from outside Store is refused for a device-set value even if the read-only attribute
    // were cleared, since the flag is only true inside Store on the same thread.
    if (IsReadOnlyForUsers(id) && !t_bInternalStore) {
        return KV_ERROR("The device parameter \"" + name.str() + "\" is read-only",
                        KvCode::READ_ONLY);
    }
    // A device needs some time to tell a late heartbeat from a lost controller.
    if (id == KvDeviceParam::HEARTBEAT_EXPIRATION && intValue > 0 &&
        intValue < SHORTEST_EXPIRATION_MS) {
        // Example: 300 ms is refused here with this message, while 0 and 500 are passed.
        return KV_ERROR(
            "Heartbeat expiration " + std::to_string(intValue) + " ms: 0, or at least 500 ms",
            KvCode::INVALID_ARGUMENT);
    }
    return KvCode::OK;
}

// Writes a device-set value: the flag gets it past OnParameterSet and clearing the attributes gets
// it past the repository; both are put back afterwards. Because the flag is thread_local, a user
// write on another thread during this window is still refused by OnParameterSet.
void KvDevice::Store(uint32_t id, int64_t value) {
    t_bInternalStore = true;
    // Zero clears every attribute bit of the parameter; only the read-only bit is set back
    // afterwards.
    SetAttributes(id, 0);
    SetParameter(id, value);
    SetAttributes(id, KV_ATTRIBUTE_READ_ONLY);
    t_bInternalStore = false;
}

// Same steps as the integer Store, used for the text values such as the addresses.
void KvDevice::Store(uint32_t id, const KvString& value) {
    t_bInternalStore = true;
    SetAttributes(id, 0);
    SetParameter(id, value);
    SetAttributes(id, KV_ATTRIBUTE_READ_ONLY);
    t_bInternalStore = false;
}

KvResult KvDevice::Connect(const KvConfig& config, uint32_t flags) {
    // A second Connect is refused rather than reconnecting; Disconnect has to run first.
    if (m_bConnected) {
        return KV_ERROR("The device is already connected", KvCode::ALREADY_CONNECTED);
    }
    KvString ipText;
    if (config.GetParameter(Cfg::IP_ADDRESS, ipText) != KvCode::OK) {
        return SetErrorInfo(config);
    }
    const KvString ip = WithoutBrackets(ipText);
    if (!Gvcp::ParseIp(ip.view())) {
        return KV_ERROR(
            "The configuration holds no valid device IP address: \"" + ipText.str() + "\"",
            KvCode::WRONG_STATE);
    }
    const int64_t mode = ReadOr<int64_t>(config, Cfg::COMMUNICATION_MODE, 0);
    // Slave only when multicast is chosen and master is explicitly 0; a config without a master
    // setting counts as master.
    const bool slave = ReadOr<int64_t>(config, Cfg::MULTI_TARGET_MODE, 0) == MULTICAST &&
                       ReadOr<int64_t>(config, Cfg::MASTER, 1) == 0;
    uint32_t group = 0;
    // Only a multicast master reads a group; for a slave or for unicast, group stays 0.
    if (ReadOr<int64_t>(config, Cfg::MULTI_TARGET_MODE, 0) == MULTICAST && !slave) {
        KvString groupText;
        config.GetParameter(Cfg::MULTICAST_ADDRESS, groupText);
        const KvString bare = WithoutBrackets(groupText);
        const auto parsed = Gvcp::ParseIp(bare.view());
        // Without a group ("", "[]", "[0.0.0.0]") the master's channels stay
        // unicast, as they always were.
        if (!bare.IsEmpty() && (!parsed || (*parsed != 0 && !Gvcp::IsMulticast(*parsed)))) {
            return KV_ERROR("The configuration's multicast group \"" + groupText.str() +
                                "\" is not a multicast address (224.0.0.0 to 239.255.255.255)",
                            KvCode::INVALID_ARGUMENT);
        }
        group = parsed.value_or(0);
    }
    // Each value goes through this repository's SetParameter so its range and OnParameterSet rules
    // apply, with the table default when the config holds none; a config expiration of 300, for
    // instance, fails here before anything is opened.
    for (const TimingParameter& t : TIMING_PARAMETERS) {
        const int64_t value = ReadOr<int64_t>(config, t.m_nConfigId, t.m_nDefault);
        if (SetParameter(t.m_nId, value) != KvCode::OK) {
            return KV_ERROR("The configuration's " + std::string(t.m_pName) + " " +
                                std::to_string(value) + " is not one this device accepts (" +
                                std::to_string(t.m_nMin) + " to " + std::to_string(t.m_nMax) + ")",
                            KvCode::INVALID_ARGUMENT);
        }
    }
    // Every timing value is at least 0 and at most ten minutes or 65535 bytes, so the cast to
    // uint32_t keeps it whole.
    auto timing = [this](uint32_t id) {
        int64_t value = 0;
        GetParameter(id, value);
        return static_cast<uint32_t>(value);
    };

    GvcpClient& client = *m_pClient;
    // ForceIp reads these two settings back from the client for its own discovery command, so they
    // have to be set before it runs.
    client.SetAnswerTimeout(timing(KvDeviceParam::ANSWER_TIMEOUT));
    client.SetRetryCount(timing(KvDeviceParam::RETRY_COUNT));
    uint16_t commandPort = 0;
    GetParameter(KvDeviceParam::COMMAND_PORT, commandPort);
    if (client.Open(ip, "", Gvcp::PORT, commandPort) != KvCode::OK) {
        return SetErrorInfo(client);
    }
    // From here on every failure closes the channel again.
    auto fail = [&](const KvErrorInterface& source) {
        // The source's error is recorded on this device before the channel is closed.
        const KvResult code = SetErrorInfo(source);
        client.Close();
        return code;
    };
    if (flags & FLAG_SET_IP_ON_CONNECT) {
        KvString mac;
        config.GetParameter(Cfg::MAC_ADDRESS, mac);
        // ForceIp and ReadDeviceFacts record their errors on this device, so the error is taken
        // from GetErrorInfo rather than from the client.
        if (ForceIp(ip, mac) != KvCode::OK) {
            client.Close();
            return GetErrorInfo();
        }
    }
    if (ReadDeviceFacts() != KvCode::OK) {
        client.Close();
        return GetErrorInfo();
    }
    // A slave never takes control, so none of its failure paths has anything to release.
    if (!slave && client.TakeControl() != KvCode::OK) {
        return fail(client);
    }
    // Cleared before the heartbeat starts, since from then on a loss is reported through OnLoss.
    m_bLost = false;
    const uint32_t interval = timing(KvDeviceParam::HEARTBEAT_INTERVAL);
    uint32_t expiration = timing(KvDeviceParam::HEARTBEAT_EXPIRATION);
    // 0 keeps the device's own heartbeat timeout, and the loss is judged by it.
    if (expiration == 0 &&
        client.ReadRegister(Gvcp::Reg::HEARTBEAT_TIMEOUT, expiration) != KvCode::OK) {
        // Control is given back before the channel closes, so the device is not left held by a
        // controller that has gone.
        if (client.HasControl()) {
            client.ReleaseControl();
        }
        return fail(client);
    }
    // The table's range keeps the interval at 100 ms or more, so the heartbeat always starts on
    // this path.
    if (interval > 0 && client.StartHeartbeat(interval, expiration, [this](KvResult code) {
            OnLoss(code);
        }) != KvCode::OK) {
        if (client.HasControl()) {
            client.ReleaseControl();
        }
        return fail(client);
    }
    // These are kept only once every step that can fail before the data channels has passed.
    m_nFlags = flags;
    m_nMulticastGroup = group;
    // Taken from the config rather than from the repository copy, with 1500 when the config holds
    // none; a value the config does hold has already passed the range check above.
    m_nStreamPacketSize = ReadOr<uint32_t>(config, Cfg::PACKET_SIZE, 1500);
    // A mode the config gives that is not a GigE Vision one falls back to the sockets mode, so a
    // connected device never shows 0 here.
    Store(KvDeviceParam::COMMUNICATION_MODE, KvCommunicationMode::IsGigEVision(mode)
                                                 ? mode
                                                 : KvCommunicationMode::GIGE_VISION_SOCKETS);
    Store(KvDeviceParam::CONTROL, slave ? 0 : 1);
    // Records the local port the system actually bound when the configured one was 0.
    SetParameter(KvDeviceParam::COMMAND_PORT, client.Local().m_nPort);
    // Set before OpenRedeze, because Disconnect returns early while not connected and would
    // otherwise leave the channel, heartbeat and control in place on this failure.
    m_bConnected = true;
    if (OpenRedeze() != KvCode::OK) {
        // The cause is saved first, since Disconnect may record errors of its own that would
        // replace it.
        KvErrorInfo cause;
        GetErrorInfo(&cause);
        Disconnect();
        return SetErrorInfo(cause);
    }
    // Supervision starts last, with the same interval, expiration and role as the heartbeat.
    StartLinkSupervision(interval, expiration, slave);
    // A successful Connect leaves no error recorded, whatever earlier optional steps left behind.
    ClearErrorInfo();
    return KvCode::OK;
}

// The device's address is set through a separate discovery object rather than the control client.
// ip has already passed ParseIp in Connect, so the dereference in the call below relies on that
// check.
KvResult KvDevice::ForceIp(const KvString& ip, const KvString& macText) {
    const auto mac = KvParseMac(macText.view());
    if (!mac) {
        return KV_ERROR("Cannot set the IP address: the configuration holds no valid MAC address",
                        KvCode::WRONG_STATE);
    }
    // The device may hold any address on that network: the command is also
    // broadcast there. The mask is the local network's; the gateway stays unset.
    GvcpDiscovery forceIp;
    forceIp.SetAnswerTimeout(m_pClient->GetAnswerTimeout());
    if (forceIp.ForceIp(*mac, *Gvcp::ParseIp(ip.view()), 0, 0, m_pClient->GetRetryCount()) !=
        KvCode::OK) {
        return SetErrorInfo(forceIp);
    }
    return KvCode::OK;
}

// What the device tells about itself once: our marker, its channels, its name.
KvResult KvDevice::ReadDeviceFacts() {
    // Whether the device is one of ours is decided here, once per connection, from the start of
    // the manufacturer info; the camera id, reset, flash saving and GetId all depend on
    // m_bOurDevice.
    GvcpClient& client = *m_pClient;
    std::vector<uint8_t> info(Gvcp::Reg::MANUFACTURER_INFO_SIZE);
    if (client.ReadMemory(Gvcp::Reg::MANUFACTURER_INFO, info) != KvCode::OK) {
        return SetErrorInfo(client);
    }
    const std::string_view marker = KvDeviceReg::EXTENSION_MARKER;
    // A field shorter than the marker can never match, so the compare never reads past the buffer.
    m_bOurDevice =
        info.size() >= marker.size() && std::memcmp(info.data(), marker.data(), marker.size()) == 0;
    uint32_t channels = 0;
    if (client.ReadRegister(Gvcp::Reg::STREAM_CHANNELS, channels) != KvCode::OK) {
        return SetErrorInfo(client);
    }
    Store(KvDeviceParam::DATA_CHANNELS, channels);
    // The capture module as the identification register names it.
    uint32_t id = 0;
    // For other devices id stays 0, so module type and features are stored as 0.
    if (m_bOurDevice && client.ReadRegister(KvDeviceReg::CAMERA_ID, id) != KvCode::OK) {
        return SetErrorInfo(client);
    }
    // A device older than its reset and flash registers keeps nothing.
    m_nFlashGroups = 0;
    if (m_bOurDevice &&
        client.ReadRegister(KvDeviceReg::FLASH_CAPABILITIES, m_nFlashGroups) != KvCode::OK) {
        // A failed capability read does not fail the connect; the device just counts as keeping
        // nothing.
        m_nFlashGroups = 0;
    }
    // Example: id 0x00A31234 gives module type 0x12 and module features 0xA3.
    Store(KvDeviceParam::MODULE_TYPE, static_cast<int64_t>((id >> 8) & 0xFF));
    Store(KvDeviceParam::MODULE_FEATURES, static_cast<int64_t>((id >> 16) & 0xFF));
    std::vector<uint8_t> version(Gvcp::Reg::NAME_FIELD_SIZE);
    // A failed version read does not fail the connect and reads as 0 and 0.
    const auto [major, minor] = client.ReadMemory(Gvcp::Reg::DEVICE_VERSION, version) == KvCode::OK
                                    ? FirmwareVersion(version)
                                    : std::pair<int64_t, int64_t>{0, 0};
    Store(KvDeviceParam::FIRMWARE_MAJOR, major);
    Store(KvDeviceParam::FIRMWARE_MINOR, minor);
    uint32_t mac[2] = {};
    const uint32_t macRegisters[2] = {Gvcp::Reg::MAC_HIGH, Gvcp::Reg::MAC_LOW};
    if (client.ReadRegisters(macRegisters, mac) != KvCode::OK) {
        return SetErrorInfo(client);
    }
    // The high register holds the first two bytes in its low 16 bits and the low register the
    // other four, most significant first: 0x00000A0B and 0x0C0D0E0F give bytes 0A 0B 0C 0D 0E 0F.
    const Gvcp::MacAddress bytes = {
        static_cast<uint8_t>(mac[0] >> 8),  static_cast<uint8_t>(mac[0]),
        static_cast<uint8_t>(mac[1] >> 24), static_cast<uint8_t>(mac[1] >> 16),
        static_cast<uint8_t>(mac[1] >> 8),  static_cast<uint8_t>(mac[1])};
    Store(KvDeviceParam::MAC_ADDRESS, KvString(Gvcp::FormatMac(bytes)));
    // The address stored is the one the client actually talks to, in the same bracketed form the
    // config uses.
    Store(KvDeviceParam::IP_ADDRESS, KvString("[" + Gvcp::FormatIp(client.Device().m_nIp) + "]"));
    KvString name;
    GetParameter(KvDeviceParam::DEVICE_NAME, name);
    // A name set before connecting wins; only an empty one is filled from the device's user-name
    // field, which is taken whole when it holds no zero byte.
    if (name.IsEmpty()) {
        std::vector<uint8_t> user(Gvcp::Reg::SHORT_FIELD_SIZE);
        if (client.ReadMemory(Gvcp::Reg::USER_NAME, user) != KvCode::OK) {
            return SetErrorInfo(client);
        }
        const auto end = std::find(user.begin(), user.end(), uint8_t{0});
        SetParameter(KvDeviceParam::DEVICE_NAME, KvString(std::string(user.begin(), end)));
    }
    return KvCode::OK;
}

KvResult KvDevice::Disconnect() {
    // Returning early when not connected lets the destructor, Reset and the failure path in
    // Connect all call this.
    if (!m_bConnected) {
        return KvCode::OK;
    }
    StopLinkSupervision();  // no reconnection may run into the closing
    CloseRedeze();
    GvcpClient& client = *m_pClient;
    CloseChannels();  // while the privilege is still held, so the device stops sending
    client.StopHeartbeat();
    KvResult result = KvCode::OK;
    // A lost device is not asked: it either does not answer or already dropped us.
    if (client.HasControl() && !m_bLost && client.ReleaseControl() != KvCode::OK) {
        result = SetErrorInfo(client);
    }
    client.Close();
    m_bConnected = false;
    // Back to the values an unconnected device shows; address, MAC, name, module type and features
    // keep their last values.
    Store(KvDeviceParam::COMMUNICATION_MODE, 0);
    Store(KvDeviceParam::CONTROL, 1);
    Store(KvDeviceParam::DATA_CHANNELS, 0);
    Store(KvDeviceParam::FIRMWARE_MAJOR, 0);
    Store(KvDeviceParam::FIRMWARE_MINOR, 0);
    return result;
}

bool KvDevice::IsConnected() const {
    // A lost link counts as not connected here, while m_bConnected stays true until Disconnect
    // runs.
    return m_bConnected && !m_bLost;
}

KvResult KvDevice::CheckConnected() {
    // Not connected is checked before lost, so a device that was disconnected never reports a lost
    // connection.
    if (!m_bConnected) {
        return KV_ERROR("The device is not connected", KvCode::NOT_CONNECTED);
    }
    if (m_bLost) {
        return KV_ERROR("The connection to the device was lost", KvCode::CONNECTION_LOST);
    }
    return KvCode::OK;
}

KvResult KvDevice::Reset() {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    // Only a device carrying the marker has the reset register.
    if (!m_bOurDevice) {
        return KV_ERROR("The device offers no reset over its control channel",
                        KvCode::NOT_SUPPORTED);
    }
    if (m_pClient->WriteRegister(KvDeviceReg::DEVICE_RESET, KvDeviceReg::DEVICE_RESET_KEY) !=
        KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    // The device has dropped us and is booting: nothing is left to release,
    // and its silence is no loss to report.
    m_bLost = true;
    Disconnect();
    // Whatever Disconnect recorded is cleared, since the reset command itself went through.
    ClearErrorInfo();
    return KvCode::OK;
}

// Checks that every chosen group can be kept before anything is written, then writes the name
// field, then asks the device to save. On other devices only the name can be kept, and only by
// writing the user-name register itself, without a save command.
KvResult KvDevice::SaveConfiguration(bool saveIp, bool saveName, bool saveConfig, bool saveState) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    const uint32_t groups =
        (saveIp ? KvDeviceReg::FLASH_IP : 0) | (saveName ? KvDeviceReg::FLASH_NAME : 0) |
        (saveConfig ? KvDeviceReg::FLASH_CONFIG : 0) | (saveState ? KvDeviceReg::FLASH_STATE : 0);
    uint32_t kept = KvDeviceReg::FLASH_NAME;  // other devices: the user-name register only
    if (m_bOurDevice &&
        m_pClient->ReadRegister(KvDeviceReg::FLASH_CAPABILITIES, kept) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    // Example: saveIp and saveName on another device leave FLASH_IP missing and give "The device
    // cannot keep its IP address".
    if (const uint32_t missing = groups & ~kept; missing != 0) {
        std::string what;
        for (const auto& [bit, text] : {std::pair{KvDeviceReg::FLASH_IP, "IP address"},
                                        {KvDeviceReg::FLASH_NAME, "name"},
                                        {KvDeviceReg::FLASH_CONFIG, "configuration"},
                                        {KvDeviceReg::FLASH_STATE, "state"}}) {
            if (missing & bit) {
                what += (what.empty() ? "" : ", ") + std::string(text);
            }
        }
        return KV_ERROR("The device cannot keep its " + what, KvCode::NOT_SUPPORTED);
    }
    if (saveName) {
        KvString name;
        GetParameter(KvDeviceParam::DEVICE_NAME, name);
        std::vector<uint8_t> field(Gvcp::Reg::SHORT_FIELD_SIZE, 0);
        // The field keeps at least one zero at its end, so a name as long as the field is refused.
        if (name.str().size() >= field.size()) {
            return KV_ERROR("The device name is longer than 15 characters",
                            KvCode::INVALID_ARGUMENT);
        }
        // The rest of the field stays zero, so a shorter name also clears the old name's tail.
        std::memcpy(field.data(), name.str().data(), name.str().size());
        if (m_pClient->WriteMemory(Gvcp::Reg::USER_NAME, field) != KvCode::OK) {
            return SetErrorInfo(*m_pClient);
        }
    }
    // Only our devices get the save command; the groups it names have all been checked against
    // what the device can keep.
    if (m_bOurDevice && m_pClient->WriteRegister(KvDeviceReg::FLASH_SAVE, groups) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

bool KvDevice::SupportsStaticConfiguration() const {
    // m_nFlashGroups keeps its last value after Disconnect, so the connection check is what stops
    // this from answering for a device that is gone.
    return IsConnected() && m_nFlashGroups != 0;
}

KvResult KvDevice::ReadRegister(uint32_t address, uint32_t* value, uint32_t) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    if (!value) {
        return KV_ERROR("ReadRegister: no place for the value", KvCode::INVALID_ARGUMENT);
    }
    // The value is written only through the client; on failure the client's error is copied to
    // this device.
    if (m_pClient->ReadRegister(address, *value) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

KvResult KvDevice::WriteRegister(uint32_t address, uint32_t value, uint32_t flags) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    // The flags are handed to OnWriteFlags before the write goes out.
    OnWriteFlags(flags);
    if (m_pClient->WriteRegister(address, value) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

KvResult KvDevice::ReadRegisters(const uint32_t* addresses, uint32_t* values, uint32_t count,
                                 uint32_t) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    // A count of 0 allows null pointers and still passes the empty call on to the client.
    if (count > 0 && (!addresses || !values)) {
        return KV_ERROR("ReadRegisters: no addresses or no place for the values",
                        KvCode::INVALID_ARGUMENT);
    }
    if (m_pClient->ReadRegisters(std::span(addresses, count), std::span(values, count)) !=
        KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

KvResult KvDevice::ReadMemory(uint32_t address, void* buffer, uint32_t* count, uint32_t) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    if (!count || (*count > 0 && !buffer)) {
        return KV_ERROR("ReadMemory: no buffer or no count", KvCode::INVALID_ARGUMENT);
    }
    // *count is 0 while the read runs and becomes the full size only on success, so a failed read
    // never reports bytes as read.
    const uint32_t wanted = *count;
    *count = 0;
    if (m_pClient->ReadMemory(address, std::span(static_cast<uint8_t*>(buffer), wanted)) !=
        KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    *count = wanted;
    return KvCode::OK;
}

KvResult KvDevice::WriteMemory(uint32_t address, const void* buffer, uint32_t size,
                               uint32_t flags) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    // A size of 0 allows a null buffer, as in ReadRegisters.
    if (size > 0 && !buffer) {
        return KV_ERROR("WriteMemory: no data", KvCode::INVALID_ARGUMENT);
    }
    OnWriteFlags(flags);
    if (m_pClient->WriteMemory(address, std::span(static_cast<const uint8_t*>(buffer), size)) !=
        KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    return KvCode::OK;
}

KvResult KvDevice::AddPropertyPage(void* sheet) {
    // The pages come from the dialog hook; its NOT_SUPPORTED is given the text for a missing
    // interface.
    const KvResult result = KvShowDialog({KV_DIALOG_DEVICE_PAGES, {}, this, sheet});
    if (result == KvCode::NOT_SUPPORTED) {
        return KV_ERROR(KV_NO_INTERFACE_TEXT, result);
    }
    return result;
}

KvResult KvDevice::GetId(uint8_t id[4]) {
    if (const KvResult r = CheckConnected(); r != KvCode::OK) {
        return r;
    }
    if (!m_bOurDevice) {
        return KV_ERROR("The device carries no camera identification", KvCode::NOT_SUPPORTED);
    }
    uint32_t value = 0;
    if (m_pClient->ReadRegister(KvDeviceReg::CAMERA_ID, value) != KvCode::OK) {
        return SetErrorInfo(*m_pClient);
    }
    // Bytes come out as bits 8-15, 0-7, 16-23 and 24-31: 0x44332211 gives 22 11 33 44, so id[0] is
    // the module type ReadDeviceFacts stores and id[2] its features.
    id[0] = static_cast<uint8_t>(value >> 8);
    id[1] = static_cast<uint8_t>(value);
    id[2] = static_cast<uint8_t>(value >> 16);
    id[3] = static_cast<uint8_t>(value >> 24);
    return KvCode::OK;
}

KvResult KvDevice::RegisterCallback(uint32_t type, Callback callback, void* context) {
    // Only the two known types are kept; a second registration of a type replaces the first.
    if (type != CALLBACK_EVENT && type != CALLBACK_INTERRUPT) {
        return KV_ERROR("Unknown callback type " + std::to_string(type), KvCode::INVALID_ARGUMENT);
    }
    std::lock_guard lock(m_mCallbacks);
    m_Callbacks[type] = {callback, context};
    return KvCode::OK;
}

void KvDevice::Raise(uint32_t type, uint32_t event, uint32_t data) {
    Registration r;
    {
        std::lock_guard lock(m_mCallbacks);
        // The registration is copied under the lock and called outside it, so a callback may
        // itself register without blocking on the mutex.
        r = m_Callbacks[type];
    }
    if (r.m_pCallback) {
        r.m_pCallback(r.m_pContext, event, data);
    }
}
