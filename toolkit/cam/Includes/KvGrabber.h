#pragma once
// The grabber: the acquisition engine bound to one network device. It owns the
// device, connects it to the current entry of a connection configuration and
// keeps the settings of its data channels as parameters. Cameras are created on
// a grabber (KvCameraRegistry::CreateCamera) and reach the device through it.
//
// Parameters (identifiers of this repository). A channel's own parameters are
// addressed as (channel identifier << 16) | n; channel 0's are plain n, which
// is the only channel registered so far.
//   10 "Bits Per Channel"            uint16, 8: bits per sample the device's
//                                    capture module delivers
//   11 "Taps"                        integer 1..8, 1: pixels the camera sends
//                                    per clock
//   13 "Line Scan"                   bool: the camera is a line-scan camera
//   14 "Interlaced"                  bool: frames come as two fields
//   15 "Normalized"                  bool: deep samples sit in the top bits
//   16 "Packed"                      bool: deep samples share bytes
//   20 "Keep Partial Images"         bool: an incomplete image is still handed
//                                    to the taker (with its bad status)
//   21 "Do Not Request Lost Packets" bool: no resend requests for lost packets
//   27 "Test Pattern"                bool: the device sends its own pattern
//   32 "Image ID Divisor"            integer 1..65535, 1: the device counts
//                                    this many identifiers per image
//   48 "Pixel Type"                  integer: pixel-type identifier of frames
//   64 "Force Single Shot"           bool: every grab is a single frame
//   80 "Frame Skip"                  uint16: frames dropped between two kept
//
// Commit takes the current parameters as the format the data channels work
// with; the receiver reads only committed values, so a half-written change
// never reaches a running stream.
//
// Extensions: the settings blocks of a decoder capture module on our device
// (KvGrabberExtension), by type, read from the module's directory the first
// time they are asked for after Connect; none on other devices.
//
// Threads: every call is safe from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "KvDevice.h"
#include "KvPersistentRepository.h"

class KvConfig;
class KvGrabberExtension;

namespace KvGrabberParam {
inline constexpr uint32_t BITS_PER_CHANNEL = 10;
inline constexpr uint32_t TAPS = 11;
inline constexpr uint32_t LINE_SCAN = 13;
inline constexpr uint32_t INTERLACED = 14;
inline constexpr uint32_t NORMALIZED = 15;
inline constexpr uint32_t PACKED = 16;
inline constexpr uint32_t KEEP_PARTIAL_IMAGES = 20;
inline constexpr uint32_t NO_RESEND = 21;
inline constexpr uint32_t TEST_PATTERN = 27;
inline constexpr uint32_t IMAGE_ID_DIVISOR = 32;
inline constexpr uint32_t PIXEL_TYPE = 48;
inline constexpr uint32_t FORCE_SINGLE_SHOT = 64;
inline constexpr uint32_t FRAME_SKIP = 80;

// A parameter of another channel than 0.
constexpr uint32_t OfChannel(uint32_t channel, uint32_t n) {
    return (channel << 16) | n;
}
}  // namespace KvGrabberParam

// The channel format as last committed.
struct KvGrabberFormat {
    uint64_t m_nPixelType = 0;
    uint32_t m_nTaps = 1;
    uint32_t m_nBitsPerChannel = 8;
    bool m_bPacked = false;
    bool m_bNormalized = false;
    bool m_bInterlaced = false;
    bool m_bKeepPartialImages = false;
    bool m_bNoResend = false;
    uint32_t m_nCommitCount = 0;  // how often Commit succeeded
};

class KvGrabber : public KvPersistentRepository {
public:
    // Grab flags. They lie above KvBufferQueue::FLAG_MASK: the bits below
    // it are handed to the buffer queue, where they mean something else.
    // Return once the grab is armed; the buffer's event tells its end.
    static constexpr uint32_t FLAG_NO_WAIT = 0x10000;
    // Images already received stay in the queue instead of being discarded.
    static constexpr uint32_t FLAG_NO_FLUSH = 0x20000;
    // Read the frames the camera recorded in its memory instead of new ones.
    static constexpr uint32_t FLAG_GRAB_RECORDING = 0x80000;

    KvGrabber();
    ~KvGrabber() override;

    // Connects the owned device to the configuration's current entry; the
    // device's error record is copied on failure. 22 when already connected.
    virtual KvResult Connect(const KvConfig& config, uint32_t flags = 0);
    virtual KvResult Disconnect();
    virtual bool IsConnected() const;

    // The owned device (never null); it lives as long as the grabber.
    KvDevice* GetDevice() { return m_pDevice.get(); }
    const KvDevice* GetDevice() const { return m_pDevice.get(); }
    // Number of devices the grabber joins (2 for a medium grabber).
    virtual uint32_t GetDeviceCount() const { return 1; }
    // Device by position; null past the count.
    virtual KvDevice* GetDevice(uint32_t index) { return index == 0 ? m_pDevice.get() : nullptr; }

    // Takes the current parameters as the channel format. 18 (and nothing
    // taken) when the pixel type is not one the toolkit knows, or the packing
    // and normalisation flags contradict each other.
    KvResult Commit();
    KvGrabberFormat GetCommittedFormat() const;

    // The extension of a type; null (and 26 in the record) when the device
    // has none. Owned by the grabber until it disconnects.
    KvGrabberExtension* GetExtension(uint32_t type);
    uint32_t GetExtensionCountByType(uint32_t type);

private:
    void RegisterParameters();
    // Reads the capture module's directory once per connection.
    void ReadExtensions();
    void DropExtensions();

    std::mutex m_mExtensions;
    bool m_bExtensionsRead = false;
    std::map<uint32_t, std::unique_ptr<KvGrabberExtension>> m_Extensions;

    std::unique_ptr<KvDevice> m_pDevice;
    mutable std::mutex m_mFormat;
    KvGrabberFormat m_Format;
};
