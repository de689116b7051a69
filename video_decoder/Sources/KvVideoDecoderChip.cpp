// The TVP5145 camera's way to the chip: the source table, the update that
// programs every setting, and the decoder's reset.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "KvCaptureRegisters.h"
#include "KvDecoderCapture.h"
#include "KvGrabber.h"
#include "KvVideoDecoder.h"
#include "VideoDecoderInterface.h"

namespace {

constexpr const char* SOURCE_FILE = "KvVideoDecoder";
// The number of times the whole reset, restart and initialize sequence is tried before giving up.
constexpr int RESET_ATTEMPTS = 3;

namespace Reg {
constexpr uint8_t INPUT = 0x00;
constexpr uint8_t OPERATING_MODE = 0x02;
constexpr uint8_t COLOR_KILLER = 0x06;
constexpr uint8_t LUMINANCE = 0x08;
constexpr uint8_t BRIGHTNESS = 0x09;
constexpr uint8_t SATURATION = 0x0A;
constexpr uint8_t HUE = 0x0B;
constexpr uint8_t CONTRAST = 0x0C;
constexpr uint8_t TRAP_FILTER = 0x0E;
constexpr uint8_t MODE = 0x20;
constexpr uint8_t STANDARD = 0x28;
constexpr uint8_t RESTART = 0x7F;
}  // namespace Reg

// (mode, input) per source. The S-Video sources whose luma comes from pins 2
// or 3 (14 to 21) need the mode that takes chroma from pin 1: with the mode
// of sources 6 to 13 each of them would select the same pins as one of those.
constexpr KvVideoDecoder::SourceRegisters SOURCES[KvVideoDecoder::SOURCE_COUNT] = {
    {0, 0}, {0, 2}, {3, 0}, {3, 1},  {3, 8},  {3, 9},  {2, 0}, {2, 1},
    {2, 8}, {2, 9}, {2, 2}, {2, 3},  {2, 10}, {2, 11}, {1, 0}, {1, 2},
    {1, 1}, {1, 3}, {1, 8}, {1, 10}, {1, 9},  {1, 11}, {1, 4}, {1, 7},
};

// Sources 6 to 21 have their mode and input rewritten on every apply, whatever the cache holds.
bool AlwaysRewritten(uint8_t source) {
    return source >= 6 && source <= 21;
}

}  // namespace

KvVideoDecoder::SourceRegisters KvVideoDecoder::GetSourceRegisters(uint8_t source) {
    // An out-of-range source falls back to source 0's registers.
    return SOURCES[source < SOURCE_COUNT ? source : 0];
}

uint8_t KvVideoDecoder::FindSource(uint8_t mode, uint8_t input) {
    // Component inputs select the same pins in either S-Video mode.
    if (mode == 2 && (input == 4 || input == 7)) {
        mode = 1;
    }
    // Returns the first entry that matches both values. A pair the table lacks maps to source 0.
    for (uint8_t source = 0; source < SOURCE_COUNT; ++source) {
        if (SOURCES[source].m_nMode == mode && SOURCES[source].m_nInput == input) {
            return source;
        }
    }
    return 0;
}

uint8_t KvVideoDecoder::ColorKillerRegister(uint8_t mode, int8_t threshold) {
    // Thresholds from -18 to -30 dB spread over steps 0 to 31 in the low five bits, with the mode
    // above them. For mode 2 at -24 dB, (6 / 12) x 31 = 15.5 truncates to 15, and 2 x 32 + 15 =
    // 79.
    const int step = static_cast<int>((std::abs(threshold) - 18) / 12.0 * 31);
    return static_cast<uint8_t>(mode * 32 + step);
}

uint8_t KvVideoDecoder::HueRegister(int8_t degrees) {
    // Negative angles scale by 128 and positive ones by 127, so both ends fit a signed byte. For
    // example, 90 gives 63, and -90 gives -64, which is stored as 192.
    const double scale = degrees < 0 ? 128 : 127;
    return static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(degrees / 180.0 * scale)));
}

KvResult KvVideoDecoder::SetVideoSource(uint8_t source, bool applyNow) {
    if (const KvResult r = KvCameraInterface::SetParameter(KvString("video_source"), source);
        r != KvCode::OK) {
        return r;
    }
    // With applyNow false only the stored setting changes; the chip receives it on the next
    // ApplySource.
    return applyNow ? ApplySource() : KvCode::OK;
}

KvResult KvVideoDecoder::ApplySource() {
    const SourceRegisters wanted = GetSourceRegisters(m_nVideoSource);
    if (AlwaysRewritten(m_nVideoSource)) {
        // 255 marks the cache as unknown, which forces both writes below.
        m_nCachedMode = m_nCachedInput = 255;
    }
    if (wanted.m_nMode != m_nCachedMode) {
        if (const KvResult r = WriteChip(Reg::MODE, wanted.m_nMode); r != KvCode::OK) {
            return r;
        }
        // The cache changes only after the write succeeds, so a failed write is tried again next
        // time.
        m_nCachedMode = wanted.m_nMode;
    }
    if (wanted.m_nInput != m_nCachedInput) {
        // Another input first, so that the chip takes the wanted one afresh.
        if (const KvResult r = WriteChip(Reg::INPUT, static_cast<uint8_t>(wanted.m_nInput + 1));
            r != KvCode::OK) {
            return r;
        }
        if (const KvResult r = WriteChip(Reg::INPUT, wanted.m_nInput); r != KvCode::OK) {
            return r;
        }
        m_nCachedInput = wanted.m_nInput;
    }
    return KvCode::OK;
}

void KvVideoDecoder::ReadSourceBack() {
    uint8_t mode = 0, input = 0;
    uint8_t source = 0;
    if (ReadChip(Reg::MODE, mode) == KvCode::OK && ReadChip(Reg::INPUT, input) == KvCode::OK) {
        source = FindSource(mode, input);
    }
    // applyNow is false because the value was just read from the chip.
    SetVideoSource(source, false);
}

KvResult KvVideoDecoder::WriteSettings() {
    int64_t peaking = 0;
    // Peaking gain lives in the repository and not in a member, so it is fetched here.
    GetParameter(PEAKING_GAIN, peaking);
    const std::pair<uint8_t, uint8_t> writes[] = {
        {Reg::STANDARD, m_nVideoMode},
        {Reg::OPERATING_MODE, static_cast<uint8_t>(m_nOperatingMode * 16)},
        {Reg::COLOR_KILLER, ColorKillerRegister(m_nColorKiller, m_nColorKillerThreshold)},
        {Reg::LUMINANCE, static_cast<uint8_t>(m_nLuminanceFilter * 64 + (peaking & 0xFF) * 4)},
        {Reg::TRAP_FILTER, m_nTrapFilterSelect},
        {Reg::BRIGHTNESS, m_nBrightness},
        {Reg::SATURATION, m_nColorSaturation},
        {Reg::CONTRAST, m_nContrast},
        {Reg::HUE, HueRegister(m_nHue)},
    };
    // Registers are written in table order. The first failure stops the loop, and the registers
    // before it stay written.
    for (const auto& [reg, value] : writes) {
        if (const KvResult r = WriteChip(reg, value); r != KvCode::OK) {
            return r;
        }
    }
    return KvCode::OK;
}

KvResult KvVideoDecoder::InternalUpdate(bool flag) {
    if (MayControl()) {
        KvDevice* device = GetDevice();
        if (device->WriteRegister(KvCaptureReg::CAPTURE_CONTROL,
                                  m_bAutoCropping ? KvCaptureReg::AUTOMATIC_CROPPING : 0) !=
            KvCode::OK) {
            return SetErrorInfo(*device);
        }
        if (const KvResult r = ApplySource(); r != KvCode::OK) {
            return r;
        }
        if (const KvResult r = WriteSettings(); r != KvCode::OK) {
            return r;
        }
    }
    // This runs even without control, in which case it only reads the frame size back.
    if (const KvResult r = KvApplyCaptureFormat(*this, 1, MayControl()); r != KvCode::OK) {
        return r;
    }
    if (KvCameraInterface::InternalUpdate(flag) != KvCode::OK) {
        // The base class records its own error, and that record is returned as it is.
        return GetErrorInfo();
    }
    return KvCode::OK;
}

KvResult KvVideoDecoder::ResetCamera() {
    if (!MayControl()) {
        return KvCode::OK;
    }
    // The chip comes back with its power-up values: what was written before
    // is no longer there.
    m_nCachedMode = m_nCachedInput = 255;
    KvGrabber* grabber = GetGrabber();
    bool done = false;
    // Each attempt pulses reset, writes 0 to the restart register and loads the start-up values.
    // The && chain ends an attempt at its first failure.
    for (int attempt = 0; attempt < RESET_ATTEMPTS && !done; ++attempt) {
        done = m_pDecoder->ResetChip(grabber) == KvCode::OK &&
               m_pDecoder->WriteRegister(grabber, CHIP_ADDRESS, Reg::RESTART, 0x00) == KvCode::OK &&
               m_pDecoder->InitializeChip(grabber, CHIP_ADDRESS) == KvCode::OK;
    }
    if (!done) {
        return SetErrorInfo("Could not initialize video controller!", KvCode::HARDWARE, SOURCE_FILE,
                            __LINE__);
    }
    // Waits 100 ms after a successful reset before returning.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return KvCode::OK;
}
