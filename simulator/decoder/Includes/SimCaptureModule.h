#pragma once
// A decoder capture module of the ZE Redeze: one TVP5145, or one SAA7113 or
// SAA7115 per data channel, on the module's I2C bus, with the registers of
// KvCaptureReg (decoder reset, capture control, video controller, frame
// formats, settings directory and blocks) and the frames each channel
// delivers. Writing a settings block makes the module's controller program
// the channel's decoder from it (SimSaaFirmware.h); with input switching, a
// channel whose selected input carries no video switches its decoder to the
// first input of its switching mask that does.
//
// Thread-safe: one lock serialises the host's accesses and the stream's
// snapshots; frames are rendered from a snapshot outside it.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "SimDecoderChip.h"
#include "SimDecoderPicture.h"

class SimSaa711x;

struct SimCaptureModuleOptions {
    enum class Chip { TVP5145, SAA7113, SAA7115 };
    Chip m_eChip = Chip::TVP5145;
    uint8_t m_nType = 7;      // first identification byte
    uint8_t m_nIndex = 0;     // second
    uint8_t m_nFeatures = 0;  // third: KvCaptureReg::FEATURE_*
    uint32_t m_nChannels = 1;
    bool m_bProgressive = false;  // the black-and-white progressive converter
};

// The modules kvsim offers by name: "tvp5145" (the video controller),
// "tvp5145-i2c" (the I2C port), "saa7113", "saa7115", "saa7115-bw"; the SAA
// modules have two channels.
std::optional<SimCaptureModuleOptions> SimCaptureModulePreset(std::string_view name);

class SimCaptureModule {
public:
    explicit SimCaptureModule(const SimCaptureModuleOptions& options,
                              const SimWiring& wiring = SimTestWiring());
    ~SimCaptureModule();
    SimCaptureModule(const SimCaptureModule&) = delete;
    SimCaptureModule& operator=(const SimCaptureModule&) = delete;

    const SimCaptureModuleOptions& Options() const { return m_Options; }

    // The register window KvCaptureReg::BASE .. + SIZE (offsets from BASE,
    // 4-byte aligned); GVCP status codes.
    uint16_t Read(uint32_t offset, std::span<uint8_t> out);
    uint16_t Write(uint32_t offset, std::span<const uint8_t> data);

    // One transfer on the I2C port: one byte reads that register (the byte
    // read is answered), more bytes write the bytes after the first into
    // consecutive registers from the first (nothing answered). No value when
    // no chip acknowledged the address.
    std::optional<std::vector<uint8_t>> I2cTransfer(uint8_t address,
                                                    std::span<const uint8_t> bytes);

    // What channel c delivers now, to be rendered with SimRenderFrame.
    struct Frame {
        SimDecoderPicture m_Picture;
        SimFrameShape m_Shape;
        SimFrameSize m_Size;
    };
    Frame CurrentFrame(uint32_t channel);

    // A decoder register as the chip holds it (status computed), and the
    // register writes the chip acknowledged since the last look.
    uint8_t ChipRegister(uint32_t channel, uint8_t reg);
    std::vector<std::pair<uint8_t, uint8_t>> TakeChipWrites(uint32_t channel);

private:
    struct Channel {
        std::unique_ptr<SimDecoderChip> m_pChip;
        uint32_t m_nPixelType = 0x10001;
        std::map<uint32_t, std::vector<int64_t>> m_Settings;  // by group
    };

    uint16_t ReadWord(uint32_t address, uint32_t& value);
    uint16_t WriteWord(uint32_t address, uint32_t value);
    uint16_t ReadSettings(uint32_t type, uint32_t offset, std::span<uint8_t> out);
    uint16_t WriteSettings(uint32_t type, uint32_t offset, std::span<const uint8_t> data);
    void ControllerTransfer(bool write);
    bool AcceptsOutput(uint32_t pixelType) const;
    // The parameters a settings block of a group offers (bit n: parameter n).
    uint32_t OfferedMask(uint32_t group) const;
    void SwitchInputIfLost(Channel& channel);
    Frame FrameOf(Channel& channel);
    Channel* ChannelOf(uint32_t type);

    SimCaptureModuleOptions m_Options;
    const SimWiring& m_Wiring;
    std::mutex m_mLock;
    std::vector<Channel> m_Channels;
    bool m_bResetHeld = false;
    bool m_bCropping = false;
    uint32_t m_nController[4] = {};  // the video controller's registers
};
