#pragma once
// The toolkit's network device: the control side of one GigE Vision device
// (our own network video-interface device or any other), reached over GVCP.
//
// Connect reads the current entry of a connection configuration: IP address 10 ("[a.b.c.d]"), MAC
// 11, answer time-out 2, retry count 7, communication mode 8, heartbeat interval 14 and expiration
// 15, multi-target mode 16, master flag 17 and multicast group 18. An entry in multicast mode
// (16 = 1) whose master flag is 0 is a multicast slave: it connects without the control privilege
// and only monitors the device; parameter 24 tells callers which kind of connection they hold.
// A multicast master aims the device's data channels at the group ("[a.b.c.d]", 224.0.0.0 to
// 239.255.255.255; without one they stay unicast) and receives as a member of it; a slave's data
// channel joins the group and port the device's channel is aimed at, so it opens once the master's
// has.
//
// Device parameters (identifiers of this repository):
//   1 "Module Type"           uint8, read-only: the first identification byte of
//                             our device (the capture module's type), read at
//                             connect; 0 on other devices.
//   2 "Module Features"       uint8, read-only: the third identification byte
//                             (the capture module's feature bits).
//   4 "Firmware Major Version" integer, read-only: the firmware version the
//   5 "Firmware Minor Version" device reports (its version text "1.21..."),
//                             read at connect; 0 while not connected or when
//                             the text does not read so. Callers compare
//                             4 x 100 + 5 with the firmware a behaviour came
//                             with (before 2 a device may count several image
//                             identifiers per frame; before 1.21 it cannot keep
//                             its configuration in flash in the GigE Vision
//                             modes).
//   6 to 11, 20, 21       integers, the connection's timing (ranges in
//                         KvDevice.cpp, queried by the options pages): 6 answer
//                         time-out, 7 first packet time-out, 8 packet time-out,
//                         9 request time-out (ms), 10 command retry count, 11
//                         packet size (bytes), 20 heartbeat interval and 21
//                         expiration (ms; 0 or at least 500). Connect takes the
//                         entry's values into them and refuses one outside.
//   13 "IP Address"           text, read-only: the connected device's address as
//                             "[a.b.c.d]", the form the device finder's
//                             entries hold; kept after Disconnect, so a
//                             caller can find the device again after Reset.
//   14 "MAC Address"          text, read-only: its MAC as "00:11:22:33:44:55"
//                             (the finder's form), read from the device at
//                             connect; kept after Disconnect.
//   15 "Communication Mode"   integer, read-only: the communication mode the
//                             connection speaks (the entry's GigE Vision mode,
//                             GigE Vision sockets when the entry names none);
//                             0 while not connected. Below 4 would mean the
//                             video-interface device's own first protocol.
//   16 "Device Name"          text: the device's user-defined name; filled from
//                             the device at connect when empty, written to the
//                             device by SaveConfiguration with saveName.
//   19 "Connection Losses"    integer: how often the device was lost since it
//                             was last set to 0 (callers clear it around a
//                             connection and look at it afterwards).
//   24 "Control"              integer, read-only: 0 exactly while connected as
//                             a multicast slave, 1 otherwise.
//   26 "Data Channels"        integer, read-only: stream channels the device
//                             announces, read at connect; 0 while not connected.
//   32 "Command Port"         uint16: local port of the control channel (0 = the
//                             system chooses); reads back the port in use.
//   33 "Interrupt Port"       uint16: local port of the interrupt channel.
//   34 "Data Port"            uint16: first local port of the data channels
//                             (channel n uses this + n; 0 = the system chooses).
//   38 "Automatic Packet Size" bool: a data channel, when it opens, finds the
//                             largest packet size that passes (test packets).
//
// Threads: calls may come from any thread. The event callback runs on the
// heartbeat thread (loss noticed there) or on the device's link thread (loss
// found by a link check, reconnection); it may call Disconnect.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "KvPersistentRepository.h"
#include "KvStreamAssembler.h"

class GvcpClient;
struct GvcpEndpoint;
class KvConfig;
class KvDeviceExtension;
class KvChannel;
class KvStreamChannel;
struct DataReceiverSetting;

// The device's property pages (KvDialogHook.h): the request's object is the
// KvDevice, its parent the sheet that receives them (a KvPropertySheet of the
// toolkit's UI).
inline constexpr const char* KV_DIALOG_DEVICE_PAGES = "KvDevice::AddPropertyPage";

namespace KvDeviceParam {
inline constexpr uint32_t MODULE_TYPE = 1;
inline constexpr uint32_t MODULE_FEATURES = 2;
// The firmware version the device reports (its version text "major.minor..."),
// 0 and 0 when it reports none that reads so.
inline constexpr uint32_t FIRMWARE_MAJOR = 4;
inline constexpr uint32_t FIRMWARE_MINOR = 5;
inline constexpr uint32_t ANSWER_TIMEOUT = 6;
inline constexpr uint32_t FIRST_PACKET_TIMEOUT = 7;
inline constexpr uint32_t PACKET_TIMEOUT = 8;
inline constexpr uint32_t REQUEST_TIMEOUT = 9;
inline constexpr uint32_t RETRY_COUNT = 10;
inline constexpr uint32_t PACKET_SIZE = 11;
inline constexpr uint32_t HEARTBEAT_INTERVAL = 20;
inline constexpr uint32_t HEARTBEAT_EXPIRATION = 21;
inline constexpr uint32_t IP_ADDRESS = 13;
inline constexpr uint32_t MAC_ADDRESS = 14;
inline constexpr uint32_t COMMUNICATION_MODE = 15;
inline constexpr uint32_t DEVICE_NAME = 16;
inline constexpr uint32_t CONNECTION_LOSSES = 19;
inline constexpr uint32_t CONTROL = 24;
inline constexpr uint32_t DATA_CHANNELS = 26;
inline constexpr uint32_t COMMAND_PORT = 32;
inline constexpr uint32_t INTERRUPT_PORT = 33;
inline constexpr uint32_t DATA_PORT = 34;
inline constexpr uint32_t AUTOMATIC_PACKET_SIZE = 38;
}  // namespace KvDeviceParam

class KvDevice : public KvPersistentRepository {
public:
    // Connect flags.
    // Give the device the entry's IP address first: a force-IP command to the
    // entry's MAC (11), sent to the entry's address and, when the interface
    // leading there can broadcast, as a broadcast on it too, so a device that
    // holds another address takes the entry's one.
    static constexpr uint32_t FLAG_SET_IP_ON_CONNECT = 0x0001;
    // Without it, an image that lost packets makes the device check the
    // control link with a register read; a link that does not answer is a
    // lost device (EVENT_CONNECTION_LOST), and the device then reconnects by
    // itself (EVENT_RECONNECTED). The same reconnection follows a loss the
    // heartbeat notices. With the flag, neither the check nor any
    // reconnection happens: a lost device stays lost until Connect.
    static constexpr uint32_t FLAG_NO_DATA_LINK_CHECK_ON_ERROR = 0x0002;
    // Without it, the interrupt channel sends the device a keep-alive every
    // heartbeat interval from the interrupt port (our device's protocol,
    // toolkit/protocol/README.md), so firewall and NAT state on the path of
    // the interrupts stays open and the device keeps its message channel
    // aimed at us. With the flag, it sends none.
    static constexpr uint32_t FLAG_NO_INTERRUPT_KEEP_ALIVE = 0x0200;
    // A multicast master that does not join the group itself: this connection
    // receives no image data. ReceiveData, FlushData, SendData and the
    // continuous-mode control answer 26 and no data channel is opened.
    static constexpr uint32_t FLAG_MULTICAST_NO_DATA = 0x0400;

    // Callback types of RegisterCallback.
    static constexpr uint32_t CALLBACK_EVENT = 0;
    static constexpr uint32_t CALLBACK_INTERRUPT = 1;
    // Event codes given to the event callback.
    // The device was lost and is connected again: the privilege taken back, the
    // heartbeat re-armed, the interrupt and open data channels aimed at us
    // again. The device may have restarted meanwhile, so callers write back
    // what it must hold (image format and the like). data: 0.
    static constexpr uint32_t EVENT_RECONNECTED = 0;
    // The device stopped answering (data 35) or withdrew the privilege (34).
    // Calls answer 35 until the device is connected again.
    static constexpr uint32_t EVENT_CONNECTION_LOST = 1;
    // While the device is lost and reconnection is on, it is tried at once and
    // then every heartbeat interval (at most a second apart) until it succeeds
    // or Disconnect. The same local control port is used, so a device whose
    // heartbeat has not expired yet takes us back as the controller it still
    // knows. An acquisition that completes no image at all (the device died
    // between two images) is left to the heartbeat to notice.

    // Runs on the thread that noticed the event; must not block for long.
    using Callback = void (*)(void* context, uint32_t event, uint32_t data);

    KvDevice();
    ~KvDevice() override;

    // Connects to the configuration's current entry.
    KvResult Connect(const KvConfig& config, uint32_t flags = 0);
    // Releases the control privilege (when held) and closes the channel; 0
    // when not connected.
    KvResult Disconnect();
    // False once the device was lost, until the next Connect.
    bool IsConnected() const;
    uint32_t GetConnectFlags() const { return m_nFlags; }

    // Our device (the extension marker) restarts through its reset register and
    // keeps IP address, name, configuration and state in its flash (a false
    // flag boots that group with its default); groups the device cannot keep
    // answer 26 and nothing is saved. After Reset the connection is closed:
    // connect again once the device answers. Other devices offer neither over
    // the plain control channel: Reset answers 26, and SaveConfiguration can
    // only put the name (parameter 16) into the user-name register.
    KvResult Reset();
    KvResult SaveConfiguration(bool saveIp, bool saveName, bool saveConfig, bool saveState);
    // Whether the connected device keeps anything in its flash (our device
    // names the groups it can keep when it connects): the programs offer
    // saving to flash only then.
    bool SupportsStaticConfiguration() const;

    // Access flags of the register and memory calls.
    // The write starts a continuous acquisition (AcquisitionStart of a
    // continuous run): before it goes out, every open data channel begins a
    // new run (KvStreamAssembler::NewRun), so a camera that numbers its blocks
    // from 1 again is not taken for late packets, and the channel counts the
    // run. Reads ignore it; the other bits are reserved (pass 0).
    static constexpr uint32_t ACCESS_CONTINUOUS_START = 0x40000000;

    // Register values in host order.
    KvResult ReadRegister(uint32_t address, uint32_t* value, uint32_t flags = 0);
    KvResult WriteRegister(uint32_t address, uint32_t value, uint32_t flags = 0);
    // count registers at the given addresses, in as few requests as fit.
    KvResult ReadRegisters(const uint32_t* addresses, uint32_t* values, uint32_t count,
                           uint32_t flags = 0);
    // *count bytes in, the bytes read out (all of them on success). Address a
    // multiple of 4; sent in pieces of at most 536 bytes.
    KvResult ReadMemory(uint32_t address, void* buffer, uint32_t* count, uint32_t flags = 0);
    // Address and size multiples of 4.
    KvResult WriteMemory(uint32_t address, const void* buffer, uint32_t size, uint32_t flags = 0);

    // Adds the device's own property pages to a sheet of the program's user
    // interface (KV_DIALOG_DEVICE_PAGES); 26 "No interface available" where
    // the program provides none.
    KvResult AddPropertyPage(void* sheet);

    // Identification of the camera attached to our device: id[0] family (or
    // the decoder capture module's type), id[1] model index, id[2] the
    // capture module's feature bits, id[3] 0. 26 on devices that are not ours.
    KvResult GetId(uint8_t id[4]);

    // One callback per type; a null callback removes it.
    KvResult RegisterCallback(uint32_t type, Callback callback, void* context);

    // ---- ZE Redeze: serial ports, extensions, PLC interrupts, serial link ----
    // Our device's own protocol (toolkit/protocol/README.md). On a device that
    // does not carry our marker every call here answers 26 (extension 8192
    // aside, which every GigE Vision device has); on a multicast slave the
    // serial calls answer 19.
    //
    // The interrupt callback (CALLBACK_INTERRUPT) runs on the interrupt thread
    // with event = the interrupt status word (bits 27..24 the PLC bits that
    // raised it, 23..16 the enable mask) and data = the device's time in ms.
    static constexpr uint32_t PORT_CONSOLE = 1;
    static constexpr uint32_t PORT_I2C = 3;  // SendCommand's flags: the chip address
    // What a receive time-out of 0 means: wait this long for the bytes. A
    // caller that sends a command and reads its answer right away with 0 (as
    // the camera identification does) thus gets the answer as the line
    // delivers it, byte after byte, and the first silence of this length ends
    // its reading.
    static constexpr uint32_t DEFAULT_RECEIVE_TIMEOUT_MS = 100;

    // Queues size bytes for the port's line; waits while the device's transmit
    // queue is full.
    KvResult SendCommand(uint32_t port, const void* bytes, uint32_t size, uint32_t flags = 0);
    // Waits until *size bytes arrived or the time-out passed; *size then holds
    // the number received. 0 with at least one byte; 30 and *size = 0 when
    // nothing arrived in time, which a poll of the device begun after the
    // time-out confirms (a late answer to an earlier poll decides nothing).
    // flag is reserved (pass 0).
    KvResult ReceiveAnswer(uint32_t port, void* buffer, uint32_t* size, uint32_t timeoutMs,
                           uint32_t flag = 0);
    // Drops every byte received on the port and not yet taken.
    KvResult ResetAnswerQueue(uint32_t port);
    // "8N1-9600": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, baud rate.
    KvResult SetPortConfig(uint32_t port, const char* settings);

    // Owned by the device and kept for its life; null (and 26 in the record)
    // when the connected device has no such extension.
    KvDeviceExtension* GetExtension(uint32_t id);
    uint32_t GetExtensionCountByType(uint32_t type);

    // Links a device serial port to a local one: on Linux a pseudo-terminal
    // whose path GetSystemSerialPortName gives (localPort, 1..16, only names
    // the link). settings as SetPortConfig; the device port is configured so.
    KvResult EnableSystemSerialPort(uint32_t port, uint32_t localPort, const char* settings);
    KvResult DisableSystemSerialPort();
    bool IsSystemSerialPortEnabled() const;
    KvString GetSystemSerialPortName() const;

    struct RedezeState;  // Sources/KvDeviceRedeze.h

private:
    KvResult OpenRedeze();  // at connect: extensions, interrupt channel
    void CloseRedeze();     // at disconnect
    KvResult CheckSerialPort(uint32_t port);
    KvResult BuildExtensions();
    std::unique_ptr<KvDeviceExtension> MakeDeviceInfoExtension();
    void InterruptLoop();
    void SendKeepAlive(RedezeState& r, const GvcpEndpoint& device);
    // ReceiveAnswer without its checks; a time-out is answered, not recorded.
    KvResult Receive(uint32_t port, uint8_t* out, uint32_t wanted, uint32_t timeoutMs,
                     uint32_t& got);
    std::shared_ptr<RedezeState> m_pRedeze;
    friend class KvDeviceExtension;
    friend class KvSerialLink;

public:  // ---- end of the ZE Redeze block ----
protected:
    // Refuses user writes of 13, 14, 15, 24 and 26 with 7.
    KvResult OnParameterSet(uint32_t index, uint32_t id, const KvString& name, bool bCheckOnly,
                            const KvString& textValue, int64_t intValue, double realValue) override;

private:
    struct Registration {
        Callback m_pCallback = nullptr;
        void* m_pContext = nullptr;
    };

    void RegisterParameters();
    // 23 (and the record) unless connected; 35 once the device was lost.
    KvResult CheckConnected();
    KvResult ForceIp(const KvString& ip, const KvString& mac);
    KvResult ReadDeviceFacts();
    void OnLoss(KvResult code);
    void Raise(uint32_t type, uint32_t event, uint32_t data);
    // Sets a read-only parameter of this repository from the inside.
    void Store(uint32_t id, int64_t value);
    void Store(uint32_t id, const KvString& value);

    std::unique_ptr<GvcpClient> m_pClient;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bLost{false};
    bool m_bOurDevice = false;    // carries our extension marker
    uint32_t m_nFlashGroups = 0;  // the flash groups our device can keep, read at connect
    uint32_t m_nFlags = 0;
    mutable std::mutex m_mCallbacks;
    Registration m_Callbacks[2];

    // ---- Stream channels: image data (KvDeviceStream.cpp) ----
public:
    // Receive flags.
    // Complete incomplete images as good; their status bits tell what is missing.
    static constexpr uint32_t RECEIVE_PASS_BAD_IMAGES = KvStreamAssembler::FLAG_PASS_BAD_IMAGES;
    // Never ask for lost packets again: an image completes with what came.
    static constexpr uint32_t RECEIVE_IGNORE_MISSING_PACKETS =
        KvStreamAssembler::FLAG_IGNORE_MISSING_PACKETS;
    // DeviceIoControl code: continuous mode of a channel's receiver. Input
    // of at least 5 bytes: the channel identifier (32 bits, host order) and
    // an enable byte. In continuous mode an image that finds no receive
    // waiting is counted as dropped and the next image carries the "image
    // dropped" status bit; outside it such images pass unnoticed.
    static constexpr uint32_t IOCTL_CONTINUOUS_MODE = 0x222098;

    // Arms one receive of the next image on the channel into buffer (the
    // caller keeps buffer, info and count alive until the event is
    // signalled, or until AbortReceiveData returned: after that the receive
    // touches none of them). The channel is opened on first use: its socket bound to
    // the address the device is reached from (port: parameter 34 plus the
    // channel, or chosen by the system), and, with the control privilege,
    // the device's channel registers set to it with the configuration's
    // packet size (or the largest that passes when parameter 38 is set).
    // Completion signals event with the image's code: 0, 31 when packets
    // stayed missing, 4 when the image is larger than the buffer, 39 when
    // aborted, 30 when the image did not come in time: from the moment the
    // receive is the oldest one waiting, its image's first packet must come
    // within the first packet time-out (parameter 7, 0: no limit of its own)
    // and the whole image within the request time-out (parameter 9); the
    // channel takes parameters 7 to 9 when it opens. info (may be null) receives id, status bits,
    // counters, timestamp, size, GigE Vision pixel format, width and height; count (may be null)
    // the bytes received. Without an event the call waits for the image and returns its code.
    // Several receives may wait at once; images take them in order. 21 when too many wait already.
    // Only the device's stream is taken: datagrams from its address and, where it reports one
    // (SCSPn), from its channel's source port; others count as foreign packets and never reach a
    // buffer's image. A reconnection asks the device for its port again.
    KvResult ReceiveData(const KvChannel& channel, void* buffer, uint32_t size,
                         KvResultEvent* event, DriverSharedMemory* info, uint32_t* count,
                         uint32_t flags, const DataReceiverSetting* setting = nullptr);
    // Forgets partly received images and waiting datagrams; armed receives
    // wait for the next image. Returns at once.
    KvResult FlushData(const KvChannel& channel);
    // Completes every armed receive of the channel with 39 at once.
    KvResult AbortReceiveData(const KvChannel& channel);
    // One datagram to the device's control port from the channel's socket
    // (opens the path for the stream through host firewalls).
    KvResult SendData(const KvChannel& channel, const void* data, uint32_t size);
    // DeviceIoControl code: reads a register of the host's network adapter
    // that reaches the device (KvNetworkAdapter.h). Input of 8 bytes: the
    // access kind and the address (32 bits each, host order); output of 4
    // bytes: the value. 23 while not connected, 26 for a register Linux does
    // not show.
    static constexpr uint32_t IOCTL_READ_ADAPTER = 0x22200C;
    // 26 for other codes.
    KvResult DeviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                             uint32_t outputSize, uint32_t* returned = nullptr);
    // Counters of an open channel since it opened; 18 when it is not open.
    KvResult GetStreamStatistics(const KvChannel& channel, KvStreamStatistics& statistics);
    // The packet size the channel uses; 0 while it is not open.
    uint32_t GetStreamPacketSize(const KvChannel& channel);

private:
    KvResult OpenChannel(uint32_t id, KvStreamChannel*& channel);
    // IOCTL_READ_ADAPTER (KvDeviceAdapter.cpp).
    KvResult ReadAdapterRegister(const void* input, uint32_t inputSize, void* output,
                                 uint32_t outputSize, uint32_t* returned);
    // Applies the access flags of a write before it is sent.
    void OnWriteFlags(uint32_t flags);
    // The largest candidate size whose test packet arrives; 26 (and
    // packetSize unchanged) when none does.
    KvResult FindPacketSize(KvStreamChannel& channel, uint32_t id, uint32_t& packetSize);
    // Tells the channel where its stream comes from: the device's address and
    // the port its channel register reports as the stream's source.
    void ExpectStreamSource(KvStreamChannel& channel, uint32_t id);
    // The same for every open channel (the device may have restarted with
    // another port).
    void ExpectStreamSources();
    void CloseChannels();

    std::mutex m_mChannels;
    std::vector<std::unique_ptr<KvStreamChannel>> m_Channels;  // by identifier
    uint32_t m_nStreamPacketSize = 1500;                       // from the configuration at connect
    // The group a multicast master's data channels send to (entry parameter
    // 18); 0 for unicast and for a slave, which takes the group the device's
    // channel is aimed at.
    uint32_t m_nMulticastGroup = 0;
    bool m_bResendSupported = false;
    // ---- end of stream channels ----

    // ---- Link supervision: link checks and reconnection (KvDeviceLink.cpp) ----
public:
    struct LinkState;

private:
    void StartLinkSupervision(uint32_t intervalMs, uint32_t expirationMs, bool slave);
    void StopLinkSupervision();
    // A data channel lost packets: check the control link (link thread).
    void RequestLinkCheck();
    static void LinkLoop(KvDevice* self, std::shared_ptr<LinkState> state);
    bool Reconnect(LinkState& state);
    // Writes the interrupt and open data channels' destinations again.
    KvResult ReaimChannels();
    std::shared_ptr<LinkState> m_pLinkState;
    // ---- end of link supervision ----
};
