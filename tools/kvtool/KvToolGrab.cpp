// kvtool grab: images from stream channel 0 of a device, saved as bitmaps.
// Without --camera the camera is driven through its own GenICam file (PayloadSize, Width,
// Height, PixelFormat, AcquisitionMode, TLParamsLocked, AcquisitionStart and
// AcquisitionStop), so any GigE Vision camera serves, ours or another.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "GenApi/GenApi.h"
#include "KvByteOrder.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvGigEPixelFormat.h"
#include "KvImageBuffer.h"
#include "KvToolCommands.h"
#include "KvToolGrab.h"
#include "KvToolSaving.h"
#include "KvVideoCompressor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame i waits in slot i % BUFFERS, so up to four images can be received while one is being
// saved.
constexpr size_t BUFFERS = 4;
// Per-image wait; the messages show it as whole seconds, for example "No image within 5 s".
constexpr uint32_t IMAGE_WAIT_MS = 5000;

// The node map's port: 4-byte accesses as registers (every device takes
// those), longer ones as memory.
class DevicePort : public GenApi::IPort {
public:
    // Keeps a reference, so the device must outlive the port.
    explicit DevicePort(KvDevice& device) : m_Device(device) {}
    // Always RW here; whether an access works is decided by the device's result codes.
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        const auto at = static_cast<uint32_t>(address);
        // 4-byte accesses go through the register calls, and the value is stored in big-endian
        // order, the GigE Vision register byte order.
        if (length == 4) {
            uint32_t value = 0;
            Check(m_Device.ReadRegister(at, &value));
            KvBigEndian::Put32(static_cast<uint8_t*>(buffer), value);
            return;
        }
        // Memory reads are rounded up to whole 4-byte words. For example, a 6-byte read asks for 8
        // bytes and copies back only the 6 requested.
        std::vector<uint8_t> data((static_cast<size_t>(length) + 3) / 4 * 4);
        uint32_t count = static_cast<uint32_t>(data.size());
        Check(m_Device.ReadMemory(at, data.data(), &count));
        std::memcpy(buffer, data.data(), static_cast<size_t>(length));
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        const auto at = static_cast<uint32_t>(address);
        if (length == 4) {
            Check(m_Device.WriteRegister(at,
                                         KvBigEndian::Get32(static_cast<const uint8_t*>(buffer))));
            return;
        }
        // Writes other than 4 bytes go to memory with their exact length, with no rounding.
        Check(m_Device.WriteMemory(at, buffer, static_cast<uint32_t>(length)));
    }

private:
    // IPort methods return nothing, so a non-OK result becomes a GenICam exception carrying the
    // device's info string. The node map passes it on to the callers' catch blocks.
    void Check(KvResult result) {
        if (result != KvCode::OK) {
            throw GenICam::RuntimeException(m_Device.GetInfoString().str(), __FILE__, __LINE__);
        }
    }
    KvDevice& m_Device;
};

// One receive buffer. The device is handed pointers to m_Data, m_Event, m_Info and m_nCount,
// filling in the image's record and the bytes received, then signalling the result. The slots
// vector is therefore sized once and never resized.
struct Slot {
    std::vector<uint8_t> m_Data;
    KvResultEvent m_Event{true, false};
    DriverSharedMemory m_Info;
    uint32_t m_nCount = 0;
};

template <class T>
T* Node(GenApi::CNodeMapRef& map, const char* name) {
    // dynamic_cast gives null both for a missing node and for a node of another interface type, so
    // a caller makes one check for either.
    return dynamic_cast<T*>(map._GetNode(name));
}

}  // namespace

bool KvToolParseGrabOptions(const std::vector<std::string>& args, KvToolGrabOptions& options,
                            std::string& error) {
    // --camera is the only flag; every other option takes the next word as its value. For example,
    // "--count 5 --output out" sets count 5 and output "out".
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--camera") {
            options.m_bCamera = true;
            continue;
        }
        // An option given as the last word has no value.
        if (i + 1 >= args.size()) {
            error = args[i] + " needs a value";
            return false;
        }
        // The pre-increment moves i onto the value, so args[i - 1] is the option's name from here
        // on.
        const std::string& value = args[++i];
        if (args[i - 1] == "--count") {
            char* end = nullptr;
            const unsigned long count = std::strtoul(value.c_str(), &end, 10);
            // Empty text, trailing characters (as in "12x"), zero and values above 1000000 are all
            // rejected.
            if (value.empty() || *end || count == 0 || count > 1000000) {
                error = "--count takes a number from 1 to 1000000";
                return false;
            }
            options.m_nCount = static_cast<uint32_t>(count);
        } else if (args[i - 1] == "--output") {
            options.m_sOutput = value;
        } else if (args[i - 1] == "--format") {
            const auto format = KvSavingFormatFromName(value);
            if (!format) {
                error = "--format takes bmp, tiff, raw or avi";
                return false;
            }
            options.m_eFormat = *format;
            options.m_bFormatGiven = true;
        } else if (args[i - 1] == "--codec") {
            options.m_sCodec = value;
        } else if (args[i - 1] == "--quality") {
            char* end = nullptr;
            const unsigned long quality = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end || quality == 0 || quality > 100) {
                error = "--quality takes a number from 1 to 100";
                return false;
            }
            options.m_nQuality = static_cast<uint32_t>(quality);
        } else if (args[i - 1] == "--type") {
            options.m_sType = value;
        } else if (args[i - 1] == "--set") {
            // The text is split at the first '=': "A=b=c" gives ("A", "b=c"), "Gain=" gives an
            // empty value, and "=4" is rejected.
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--set takes NAME=VALUE";
                return false;
            }
            options.m_Settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            error = "unknown grab option " + args[i - 1];
            return false;
        }
    }
    if (options.m_sOutput.empty()) {
        error = "grab needs --output DIR";
        return false;
    }
    // --type and --set only apply to the grab through a camera object.
    if (!options.m_bCamera && (!options.m_sType.empty() || !options.m_Settings.empty())) {
        error = "--type and --set need --camera";
        return false;
    }
    const bool movie = options.m_eFormat == KvSavingFormat::Movie;
    std::string codecs;
    bool known = false;
    // Every codec name is collected for the error text, even when no movie is asked for.
    for (const KvVideoCodec& codec : KvAvailableVideoCodecs()) {
        codecs += (codecs.empty() ? "" : ", ") + codec.m_sName;
        known = known || codec.m_sName == options.m_sCodec;
    }
    if (movie && !known) {
        error = (options.m_sCodec.empty()
                     ? std::string("You must select a valid codec for the sequence!")
                     : "Unknown codec " + options.m_sCodec) +
                " (--codec " + codecs + ")";
        return false;
    }
    if (!movie && !options.m_sCodec.empty()) {
        error = "--codec needs --format avi";
        return false;
    }
    // The movie's folder, or the frames' folder, is made when missing.
    const std::filesystem::path folder =
        movie ? std::filesystem::path(options.m_sOutput).parent_path()
              : std::filesystem::path(options.m_sOutput);
    std::error_code made;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, made);
    }
    // The error code is set only on failure; an existing folder is not an error.
    if (made) {
        error = "Cannot create the folder " + folder.string();
        return false;
    }
    return KvCheckSavingLocation(options.m_eFormat, options.m_sOutput, error) == KvCode::OK;
}

void KvToolPrintGrabSummary(const KvToolGrabSummary& s, const KvStreamStatistics& statistics,
                            uint32_t packetSize) {
    // Rate and bandwidth use the span from the first image to the last, which holds received - 1
    // intervals. For example, 11 images 2 s apart end to end give 10 / 2 = 5 fps. Bytes are scaled
    // by 10/11 to fit the same span: 11 MB gives 11e6 * 10 / 11 / 2 / 1e6 = 5 MB/s. One image or a
    // zero span gives 0.
    const uint32_t received = s.m_nGood + s.m_nBad;
    const double rate = received > 1 && s.m_dSeconds > 0 ? (received - 1) / s.m_dSeconds : 0;
    const double bandwidth = received > 1 && s.m_dSeconds > 0
                                 ? s.m_nBytes * (received - 1.0) / received / s.m_dSeconds / 1e6
                                 : 0;
    std::printf("Images: %u received, %u good, %u bad, %u saved in %s\n", received, s.m_nGood,
                s.m_nBad, s.m_nSaved, s.m_sOutput.c_str());
    std::printf(
        "Frame rate: %.2f fps  Bandwidth: %.2f MB/s  (%ux%u, pixel format 0x%08X, %zu "
        "bytes)\n",
        rate, bandwidth, s.m_nWidth, s.m_nHeight, s.m_nPixelFormat, s.m_nPayload);
    // The packet lines follow the image lines.
    KvToolPrintPacketStatistics(statistics, packetSize);
}

int KvToolGrab(const KvToolArgs& args) {
    KvToolGrabOptions options;
    std::string error;
    if (!KvToolParseGrabOptions(args.m_Args, options, error)) {
        return KvToolFail(error);
    }
    // The camera-object grab opens its own grabber, so nothing is opened here first.
    if (options.m_bCamera) {
        return KvToolGrabCamera(args, options);
    }
    KvDevice device;
    if (!KvToolOpenDevice(args, device, true)) {
        return 1;
    }
    std::string xml;
    if (!KvToolReadGenICam(device, xml, error)) {
        return KvToolFail(error);
    }
    // The map and the stop and locked pointers, which point into it, are declared outside the try
    // so the loop and the shutdown after it can still use them.
    GenApi::CNodeMapRef map;
    DevicePort port(device);
    GenApi::ICommand* stop = nullptr;
    GenApi::IInteger* locked = nullptr;
    uint32_t width = 0, height = 0, pixelFormat = 0;
    size_t payload = 0;
    const KvChannel channel(0);
    std::vector<Slot> slots(BUFFERS);
    try {
        map._LoadXMLFromString(xml.c_str());
        // Once the port is connected, node reads and writes reach the device through DevicePort.
        map._Connect(&port);
        auto* payloadNode = Node<GenApi::IInteger>(map, "PayloadSize");
        auto* widthNode = Node<GenApi::IInteger>(map, "Width");
        auto* heightNode = Node<GenApi::IInteger>(map, "Height");
        auto* formatNode = Node<GenApi::IEnumeration>(map, "PixelFormat");
        auto* start = Node<GenApi::ICommand>(map, "AcquisitionStart");
        stop = Node<GenApi::ICommand>(map, "AcquisitionStop");
        // All six nodes are required, and a missing one fails before anything is written to the
        // camera.
        if (!payloadNode || !widthNode || !heightNode || !formatNode || !start || !stop) {
            return KvToolFail(
                "The device's file lacks PayloadSize, Width, Height, PixelFormat, "
                "AcquisitionStart or AcquisitionStop");
        }
        payload = static_cast<size_t>(payloadNode->GetValue());
        width = static_cast<uint32_t>(widthNode->GetValue());
        height = static_cast<uint32_t>(heightNode->GetValue());
        pixelFormat = static_cast<uint32_t>(formatNode->GetIntValue());
        // The payload must lie between 1 byte and 512 MiB (512u << 20 = 536870912 bytes) before
        // buffers of that size are allocated.
        if (payload == 0 || payload > (512u << 20)) {
            return KvToolFail("The device announces an unusable payload size of " +
                              std::to_string(payload) + " bytes");
        }
        // Continuous is set only when the node exists and offers that entry; otherwise the mode is
        // left as it is.
        if (auto* mode = Node<GenApi::IEnumeration>(map, "AcquisitionMode");
            mode && mode->GetEntryByName("Continuous")) {
            mode->FromString("Continuous");
        }
        // When present, TLParamsLocked is set to 1 before the buffers are armed and reset to 0
        // after the stop.
        locked = Node<GenApi::IInteger>(map, "TLParamsLocked");
        if (locked) {
            locked->SetValue(1);
        }
        // Every buffer is armed before AcquisitionStart, so the first images already find a
        // buffer.
        for (Slot& slot : slots) {
            slot.m_Data.resize(payload);
            if (device.ReceiveData(channel, slot.m_Data.data(), static_cast<uint32_t>(payload),
                                   &slot.m_Event, &slot.m_Info, &slot.m_nCount, 0) != KvCode::OK) {
                return KvToolFail(device.GetInfoString().str());
            }
        }
        start->Execute();
    } catch (const GenICam::GenericException& e) {
        // Any GenICam exception raised here, including one from DevicePort, cancels the receives
        // already armed.
        device.AbortReceiveData(channel);
        return KvToolFail(std::string("The camera could not be started: ") + e.GetDescription());
    }

    // For an unknown PixelFormat code, frames are saved with pixel type 0 and no Bayer flag.
    const auto format = KvFindGigEPixelFormat(pixelFormat);
    // The movie starts at the camera's own rate; the frames' timestamps
    // correct it when it ends.
    double frameRate = 0;
    // The rate is optional: a missing node or a failed read leaves 0.
    try {
        if (auto* rate = Node<GenApi::IFloat>(map, "AcquisitionFrameRate")) {
            frameRate = rate->GetValue();
        }
    } catch (const GenICam::GenericException&) {
    }
    KvToolFrameSaver saver(options);
    uint32_t good = 0, bad = 0, saved = 0;
    uint64_t bytes = 0;
    Clock::time_point first, last;
    int status = 0;
    for (uint32_t i = 0; i < options.m_nCount; ++i) {
        // Slots are waited on in arming order. For example, with 10 images, slots 0 to 3 take
        // images 0 to 3, and image 4 reuses slot 0.
        Slot& slot = slots[i % BUFFERS];
        const KvResult result = slot.m_Event.WaitForResult(IMAGE_WAIT_MS);
        // Only a timeout ends the loop here; any other non-OK result counts as a bad image, and
        // the loop goes on.
        if (result == KvCode::TIMEOUT) {
            status = KvToolFail("No image within " + std::to_string(IMAGE_WAIT_MS / 1000) + " s");
            break;
        }
        last = Clock::now();
        if (i == 0) {
            first = last;
        }
        if (result == KvCode::OK) {
            ++good;
            // m_nCount holds the bytes actually received, which may differ from the payload size.
            bytes += slot.m_nCount;
            const KvFrameFormat frames{width, height, format ? format->m_nPixelType : 0,
                                       format ? format->m_nBayerFlag : 0u, nullptr};
            std::string saveError;
            if (saver.Save(slot.m_Data.data(), slot.m_nCount, slot.m_Info.m_nImageID,
                           slot.m_Info.m_nTimestamp, frames, frameRate, saveError)) {
                ++saved;
            } else {
                std::cerr << "kvtool: cannot save image " << slot.m_Info.m_nImageID << ": "
                          << saveError << "\n";
                status = 1;
                break;
            }
        } else {
            ++bad;
            std::cerr << "kvtool: image " << slot.m_Info.m_nImageID << " is bad (code " << result
                      << ", " << slot.m_Info.m_nLostPacketCount << " packets lost)\n";
            status = 1;
        }
        // A slot is re-armed only when a later image still needs it. With 10 images, images 0 to 5
        // re-arm their slots for images 4 to 9, and from image 6 on (6 + 4 = 10) nothing is
        // re-armed.
        if (i + BUFFERS < options.m_nCount) {
            // The event and the record are cleared before re-arming, so the next wait cannot see
            // the previous result or image ID.
            slot.m_Event.Reset();
            slot.m_Info = {};
            if (device.ReceiveData(channel, slot.m_Data.data(), static_cast<uint32_t>(payload),
                                   &slot.m_Event, &slot.m_Info, &slot.m_nCount, 0) != KvCode::OK) {
                status = KvToolFail(device.GetInfoString().str());
                break;
            }
        }
    }
    try {
        // Stop and unlock share one try: if AcquisitionStop throws, TLParamsLocked stays 1. The
        // error is only printed and does not change the status.
        stop->Execute();
        if (locked) {
            locked->SetValue(0);
        }
    } catch (const GenICam::GenericException& e) {
        std::cerr << "kvtool: the camera could not be stopped: " << e.GetDescription() << "\n";
    }
    // This cancels receives still armed, for example after a break, before the counters are read.
    device.AbortReceiveData(channel);
    saver.Finish();
    KvStreamStatistics statistics;
    device.GetStreamStatistics(channel, statistics);

    KvToolGrabSummary summary;
    summary.m_nGood = good;
    summary.m_nBad = bad;
    summary.m_nSaved = saved;
    summary.m_sOutput = options.m_sOutput;
    summary.m_nBytes = bytes;
    // With one image or none, first and last are equal, and the summary shows 0 fps.
    summary.m_dSeconds = std::chrono::duration<double>(last - first).count();
    summary.m_nWidth = width;
    summary.m_nHeight = height;
    summary.m_nPixelFormat = pixelFormat;
    summary.m_nPayload = payload;
    KvToolPrintGrabSummary(summary, statistics, device.GetStreamPacketSize(channel));
    // The summary is printed while the device is still connected.
    device.Disconnect();
    return status;
}

void KvToolPrintPacketStatistics(const KvStreamStatistics& statistics, uint32_t packetSize) {
    // Packet counters on one line; ignored packets include the late ones, shown in brackets.
    std::printf(
        "Packets: %llu received, %llu lost, %llu resend requests, %llu resent, %llu "
        "ignored (%llu late), %llu foreign, packet size %u\n",
        static_cast<unsigned long long>(statistics.m_nPackets),
        static_cast<unsigned long long>(statistics.m_nLostPackets),
        static_cast<unsigned long long>(statistics.m_nResendRequests),
        static_cast<unsigned long long>(statistics.m_nResentPackets),
        static_cast<unsigned long long>(statistics.m_nIgnoredPackets),
        static_cast<unsigned long long>(statistics.m_nLatePackets),
        static_cast<unsigned long long>(statistics.m_nForeignPackets), packetSize);
    // Receiver counters: images skipped because no buffer was armed for them, and socket
    // overflows.
    std::printf(
        "Receiver: %s, %llu images skipped for want of an armed buffer, %llu socket "
        "overflows\n",
        KvStreamReceiverName(statistics.m_eReceiver),
        static_cast<unsigned long long>(statistics.m_nDroppedImages),
        static_cast<unsigned long long>(statistics.m_nSocketOverflows));
}

// Reads the counters and packet size from the device's channel itself.
void KvToolPrintPacketStatistics(KvDevice& device, const KvChannel& channel) {
    KvStreamStatistics statistics;
    device.GetStreamStatistics(channel, statistics);
    KvToolPrintPacketStatistics(statistics, device.GetStreamPacketSize(channel));
}
