#pragma once
// KvVideoDecoder: an analog camera digitised by the TVP5145 decoder on the
// capture module of the network video-interface device. Its twelve decoder
// settings are named parameters of the camera (the parameters after the
// toolkit's own, in the order below); they change only in memory until an
// update (UpdateToCamera), SetVideoSource with apply, or a write of the
// pseudo-parameter "tvp5145_register" reaches the chip.
//
//   "video_source"          uint8  0     0 .. 23, the input list's numbers
//   "video_mode"            uint8  0     0 autoswitch, 1 .. 12 the standards
//   "operating_mode"        uint8  0     0 automatic, 2 VCR, 3 TV
//   "color_killer"          uint8  0     0 automatic, 2 enabled, 3 disabled
//   "color_killer_treshold" int8   -18   -30 .. -18 dB
//   "luminance_filter"      uint8  0     0 comb, 1 chroma trap
//   "trap_filter_select"    uint8  0     0 .. 3
//   "brightness", "color_saturation", "contrast"  uint8  128
//   "hue"                   int8   0     degrees
//   "auto_cropping"         bool   false
// and the camera parameter 65 "Peaking Gain" (0 "0", 1 "0.5", 2 "1", 3 "2").
//
// "tvp5145_register" (uint16, not in the repository): setting it writes the
// low byte into the register its high byte names, at once; getting it takes
// the register from the high byte of the value passed in and answers
// register x 256 + content.
//
// The chip is reached through the capture module's video controller, or over
// the device's I2C port when the module's feature bits say so. Every write to
// the chip needs the control of the device (device parameter 24): a multicast
// slave only watches. After an update the camera's width and height are the
// frame the capture module delivers for its standard and pixel type.

#include <cstdint>
#include <memory>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvVideoDecoderInputList.h"

class VideoDecoderInterface;

// What the camera's input page holds when the sheet applies it.
struct KvVideoDecoderInputPageValues {
    int m_nInputIndex = 0;     // position in the input list
    int m_nVideoMode = 0;      // list position = video_mode
    int m_nOperatingMode = 0;  // list position: 0 automatic, 1 VCR, 2 TV
};

// What the camera's image page holds when the sheet applies it.
struct KvVideoDecoderImagePageValues {
    bool m_bAutoCropping = false;
    int m_nColorKiller = 0;  // list position: 0 automatic, 1 enabled, 2 disabled
    int m_nColorKillerThreshold = -18;
    int m_nLuminanceFilter = 0;
    int m_nTrapFilterSelect = 0;
    int m_nPeakingGain = 0;  // list position = value of parameter 65
    int m_nBrightness = 128;
    int m_nColorSaturation = 128;
    int m_nHue = 0;
    int m_nContrast = 128;
};

class KvVideoDecoder : public KvCameraInterface {
public:
    static constexpr uint8_t CHIP_ADDRESS = 0x5C;
    static constexpr uint32_t PEAKING_GAIN = 0x41;  // camera parameter 65
    static constexpr uint8_t SOURCE_COUNT = 24;

    explicit KvVideoDecoder(KvGrabber* grabber);
    // With the limits and inputs of a creator (both copied). reset: reset and
    // initialise the decoder while constructing; without it the camera takes
    // the chip as it finds it.
    KvVideoDecoder(KvGrabber* grabber, const KvCameraLimits& limits,
                   const KvVideoDecoderInputList& inputs, bool reset);
    ~KvVideoDecoder() override;

    // ---- the settings: setters check and store, getters give the stored value
    KvResult SetVideoSource(uint8_t source, bool applyNow);
    uint8_t GetVideoSource() const { return m_nVideoSource; }
    KvResult SetVideoMode(uint8_t mode);
    uint8_t GetVideoMode() const { return m_nVideoMode; }
    KvResult SetOperatingMode(uint8_t mode);
    uint8_t GetOperatingMode() const { return m_nOperatingMode; }
    KvResult SetColorKiller(uint8_t mode);
    uint8_t GetColorKiller() const { return m_nColorKiller; }
    KvResult SetColorKillerThreshold(int8_t decibels);
    int8_t GetColorKillerThreshold() const { return m_nColorKillerThreshold; }
    KvResult SetLuminanceFilter(uint8_t filter);
    uint8_t GetLuminanceFilter() const { return m_nLuminanceFilter; }
    KvResult SetTrapFilterSelect(uint8_t trap);
    uint8_t GetTrapFilterSelect() const { return m_nTrapFilterSelect; }
    KvResult SetBrightness(uint8_t value);
    uint8_t GetBrightness() const { return m_nBrightness; }
    KvResult SetColorSaturation(uint8_t value);
    uint8_t GetColorSaturation() const { return m_nColorSaturation; }
    KvResult SetHue(int8_t degrees);
    int8_t GetHue() const { return m_nHue; }
    KvResult SetContrast(uint8_t value);
    uint8_t GetContrast() const { return m_nContrast; }
    KvResult SetAutoCropping(bool on);
    bool GetAutoCropping() const { return m_bAutoCropping; }

    const KvVideoDecoderInputList& GetInputList() const { return m_InputList; }
    // The 24 sources by number, named as the pages show them.
    static KvVideoDecoderInputList DefaultInputs();

    // ---- by name: the settings above, and "tvp5145_register" -------------
    using KvCameraInterface::GetParameter;
    using KvCameraInterface::SetParameter;
    KvResult SetParameter(const KvString& name, uint16_t value, bool bCheckOnly = false) override;
    KvResult GetParameter(const KvString& name, uint16_t& value) const override;
    // "tvp5145_register" as a number text (decimal or 0x-hexadecimal).
    KvResult SetParameter(const KvString& name, const KvString& value,
                          bool bCheckOnly = false) override;

    // The decoder's section is checked whole before anything is loaded: a
    // refused value is reported and nothing changes.
    KvResult LoadFromXML(KvXMLDocument& doc) override;

    // The pages' Apply: the values into the settings (nothing while the
    // device is not ours to control); the first refusal is returned.
    KvResult ApplyInputPage(const KvVideoDecoderInputPageValues& values);
    KvResult ApplyImagePage(const KvVideoDecoderImagePageValues& values);

    // Reset pulse, restart and start-up values, up to three times.
    KvResult ResetCamera() override;

    // The (mode, input) register values a source is programmed with.
    struct SourceRegisters {
        uint8_t m_nMode;
        uint8_t m_nInput;
    };
    static SourceRegisters GetSourceRegisters(uint8_t source);
    // The source that (mode, input) register values select; 0 when none does.
    static uint8_t FindSource(uint8_t mode, uint8_t input);
    // Register 0x06: the killer mode and the threshold's step (0 for -18 dB,
    // 31 for -30 dB).
    static uint8_t ColorKillerRegister(uint8_t mode, int8_t threshold);
    // Register 0x0B from the hue in degrees.
    static uint8_t HueRegister(int8_t degrees);

protected:
    KvResult InternalUpdate(bool flag) override;
    KvResult InternalSave(KvXMLDocument& doc) const override;
    KvResult InternalLoad(KvXMLDocument& doc) override;
    // Checks a setting against its valid values and stores it.
    KvResult OnParameterSet(uint32_t index, uint32_t id, const KvString& name, bool bCheckOnly,
                            const KvString& textValue, int64_t intValue, double realValue) override;

private:
    void Construct(bool reset);
    void AddParameters();
    KvResult Fail(const char* message, KvResult code, int line);
    KvResult CopyDecoderError();
    // Whether this connection may write to the device (parameter 24).
    bool MayControl() const;
    KvResult WriteChip(uint8_t reg, uint8_t value);
    KvResult ReadChip(uint8_t reg, uint8_t& value);
    KvResult ApplySource();
    KvResult WriteSettings();
    // The source the chip is programmed with, taken at construction.
    void ReadSourceBack();
    KvResult CheckSection(KvXMLDocument& doc);
    KvResult LoadSettings(KvXMLDocument& doc, bool bCheckOnly);

    KvCameraLimits m_Limits;
    KvVideoDecoderInputList m_InputList;
    std::unique_ptr<VideoDecoderInterface> m_pDecoder;

    uint8_t m_nVideoSource = 0;
    uint8_t m_nVideoMode = 0;
    uint8_t m_nOperatingMode = 0;
    uint8_t m_nColorKiller = 0;
    int8_t m_nColorKillerThreshold = -18;
    uint8_t m_nLuminanceFilter = 0;
    uint8_t m_nTrapFilterSelect = 0;
    uint8_t m_nBrightness = 128;
    uint8_t m_nColorSaturation = 128;
    int8_t m_nHue = 0;
    uint8_t m_nContrast = 128;
    bool m_bAutoCropping = false;

    // What registers 0x20 and 0x00 were last written with; 255 forces a write.
    uint8_t m_nCachedMode = 255;
    uint8_t m_nCachedInput = 255;
};

// Registers the camera kind "Video Decoder - TVP5145" when the module loads.
class KvVideoDecoderCreator : public KvCameraCreator {
public:
    KvVideoDecoderCreator();
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override;

    static constexpr const char* NAME = "Video Decoder - TVP5145";

private:
    KvCameraLimits m_Limits;
    KvVideoDecoderInputList m_InputList;
};
