#pragma once
// KvVideoDecoderSAA: the analog cameras of a capture module with one SAA7113
// or SAA7115 decoder per data channel, and the black-and-white progressive
// variant of the SAA7115 module. The camera programs no decoder register
// itself: each setting is a parameter of one of the grabber's extensions of
// the current channel (KvVideoSettingsSAA), which the module's controller
// turns into the decoder's registers; the camera maps names, applies
// extensions and passes raw register accesses through.
//
// By name (SetParameter / GetParameter with 64-bit values, and as text):
//   "saa_register"     raw access: bits 23..16 the channel, 15..8 the
//                      register, 7..0 the data; a get answers register << 8 |
//                      the register's content
//   "current_channel"  the channel the other names act on
//   any other name     the current channel's setting; where its module has
//                      no such parameter (26) the camera's own parameter
// Setting with the check-only flag does nothing and answers 0.
//
// After an update the camera's width and height are the frame the capture
// module's first channel delivers for its standard and pixel type.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "KvCameraInterface.h"
#include "KvCameraRegistry.h"
#include "KvChannel.h"
#include "KvVideoDecoderInputList.h"

class KvVideoSettingsSAA;

class KvVideoDecoderSAA : public KvCameraInterface {
public:
    // secondFlag: bit 2 of the third identification byte (the module switches
    // inputs by itself); progressive: the black-and-white progressive module.
    KvVideoDecoderSAA(KvGrabber* grabber, const KvCameraLimits& limits, bool secondFlag,
                      bool progressive);
    ~KvVideoDecoderSAA() override;

    using KvCameraInterface::GetParameter;
    using KvCameraInterface::SetParameter;
    KvResult SetParameter(const KvString& name, int64_t value, bool bCheckOnly = false) override;
    KvResult GetParameter(const KvString& name, int64_t& value) const override;
    // The same names as number texts ("true" and "false" too).
    KvResult SetParameter(const KvString& name, const KvString& value,
                          bool bCheckOnly = false) override;
    KvResult GetParameter(const KvString& name, KvString& value) const override;

    // Device parameter 26.
    uint16_t GetChannelCount() const;
    // 18 "Channel ID is invalid" from the channel count on.
    KvResult SetCurrentChannel(const KvChannel& channel);
    KvChannel GetCurrentChannel() const;
    // The current channel's settings; null when construction failed.
    KvVideoSettingsSAA* GetVideoSettings();
    void SetImmediateModification(bool on);
    bool GetImmediateModification() const;

    // The current channel's automatic input switching: the inputs its module
    // may switch to when the selected one carries no video.
    KvResult IsAutoSwitchInput(uint8_t input, bool& on);
    KvResult AddAutoSwitchInput(uint8_t input);
    KvResult RemoveAutoSwitchInput(uint8_t input);
    KvResult ClearAutoSwitchInputs();

    // Whether the grabber has a settings extension of the SAA7115's filters.
    bool IsUsingSAA7115() const;
    bool IsBWProgressive() const;
    bool SwitchesInputsItself() const;
    const KvVideoDecoderInputList& GetInputList() const { return m_InputList; }

    // Decoder initialisation: a reset pulse, then every channel's
    // extensions applied, up to three times.
    KvResult ResetCamera() override;

protected:
    // Applies what changed in every channel's extensions, then the frame
    // format.
    KvResult InternalUpdate(bool flag) override;
    // Every channel's settings inside the element "video_decoder_saa".
    KvResult InternalSave(KvXMLDocument& doc) const override;
    KvResult InternalLoad(KvXMLDocument& doc) override;

private:
    struct Settings;
    void Construct(bool progressive);
    void AddNamedParameters();
    bool MayControl() const;
    KvResult RawRegister(int64_t& value, bool write);
    KvVideoSettingsSAA* Current() const;
    // Runs an action on the current channel's settings, their error copied.
    KvResult OnCurrentChannel(const std::function<KvResult(KvVideoSettingsSAA&)>& action);

    KvCameraLimits m_Limits;
    KvVideoDecoderInputList m_InputList;
    std::unique_ptr<Settings> m_pSettings;
};

// Registers "Video Decoder - SAA 7115" and "Video Decoder - SAA 7113".
class KvVideoDecoderCreatorSAA : public KvCameraCreator {
public:
    KvVideoDecoderCreatorSAA();
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override;
};

// Registers "Video Decoder - SAA 7115 - B/W Progressive".
class KvVideoDecoderCreatorSAAProgressive : public KvCameraCreator {
public:
    KvVideoDecoderCreatorSAAProgressive();
    KvCameraInterface* CreateCamera(KvGrabber* grabber) override;
};
