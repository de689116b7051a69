#pragma once
// The settings of one data channel of an SAA711x capture module: each named
// setting is a numbered parameter of one of the grabber's extensions (one
// per group of settings and channel, KvGrabberExtension). Setting one sets it
// in its extension, and applies the extension at once while immediate
// modification is on. The two chip classes differ only in the names they map
// and in their decoder's I2C address.
//
// Extension types are the channel plus a group: 16 general, 32 picture, 48
// gain, 64 SAA7115 filters, 80 SAA7113 filters, 96 SAA7115 synchronisation.

#include <cstdint>
#include <map>
#include <string>

#include "KvErrorInterface.h"
#include "KvString.h"

class KvGrabber;
class KvGrabberExtension;

class KvVideoSettingsSAA : public KvErrorInterface {
public:
    // The index of the names the extension has no parameter for.
    static constexpr uint32_t NO_INDEX = 0xFFFFFFFF;
    static constexpr uint32_t SWITCHING_MASK = 11;  // of the general extension

    ~KvVideoSettingsSAA() override = default;

    // 25 "Parameter does not exist" for a name this chip does not map; the
    // extension's own code (26 for a parameter the module does not offer)
    // when it refuses.
    KvResult SetParameter(const KvString& name, int64_t value, bool bCheckOnly = false);
    KvResult GetParameter(const KvString& name, int64_t& value);
    bool Maps(const KvString& name) const { return m_Map.contains(name.str()); }
    const std::map<std::string, std::pair<uint32_t, uint32_t>>& GetMap() const { return m_Map; }

    // The inputs the module may switch to by itself (bit n: input n), on the
    // general extension's parameter 11.
    KvResult IsAutoSwitchInput(uint8_t input, bool& on);
    KvResult AddAutoSwitchInput(uint8_t input);
    KvResult RemoveAutoSwitchInput(uint8_t input);
    KvResult ClearAutoSwitchInputs();

    // Every extension of the channel that has changes not applied yet (all of
    // them with force), the first refusal ending it.
    KvResult ApplyExtensions(bool force);

    void SetImmediateModification(bool on) { m_bImmediateModification = on; }
    bool GetImmediateModification() const { return m_bImmediateModification; }
    uint32_t GetChannel() const { return m_nChannel; }
    uint8_t GetDecoderAddress() const { return m_nAddress; }

protected:
    KvVideoSettingsSAA(KvGrabber* grabber, uint32_t channel, uint8_t address);
    // Enters the names both chips share; the chip classes add their own.
    void MapCommon();
    void Map(const char* name, uint32_t group, uint32_t index);

private:
    KvGrabberExtension* Extension(uint32_t group);
    KvResult NoSuchParameter(int line);
    KvResult ReadMask(KvGrabberExtension*& general, int64_t& mask);
    KvResult WriteMask(KvGrabberExtension& general, int64_t mask);

    bool m_bImmediateModification = true;
    uint32_t m_nChannel;
    KvGrabber* m_pGrabber;  // not owned
    uint8_t m_nAddress;
    std::map<std::string, std::pair<uint32_t, uint32_t>> m_Map;  // name: (type, index)
};

class KvVideoSettingsSAA7113 : public KvVideoSettingsSAA {
public:
    KvVideoSettingsSAA7113(KvGrabber* grabber, uint32_t channel, uint8_t address);
};

class KvVideoSettingsSAA7115 : public KvVideoSettingsSAA {
public:
    KvVideoSettingsSAA7115(KvGrabber* grabber, uint32_t channel, uint8_t address);
};
