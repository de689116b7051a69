#pragma once
// The small GenICam files of data/constructs, one construct that real
// cameras' files use in each, and what each must read: a plain register is
// written, and the construct built on the same bytes reads the value the
// register then holds. The node map's tests read them from memory; the
// kvtool tests read them through kvsim --genicam.

#include <utility>

struct ConstructCase {
    const char* m_pFile;
    std::pair<const char*, const char*> m_Writes[2];  // feature, text; unused ones are null
    const char* m_pRead;
    const char* m_pExpected;
};

inline constexpr ConstructCase CONSTRUCT_CASES[] = {
    {"inline-address.xml", {{"GainRaw", "77"}}, "Gain", "77"},
    // 0x12345679: the high half 0x1234, the low half 0x5679, bit 0 set.
    {"struct-inline-address.xml", {{"StatusRaw", "305419897"}}, "StatusHigh", "4660"},
    {"struct-inline-address.xml", {{"StatusRaw", "305419897"}}, "StatusLow", "22137"},
    {"struct-inline-address.xml", {{"StatusRaw", "305419897"}}, "StatusReady", "1"},
    {"index.xml", {{"LutIndex", "3"}, {"LutEntry3Raw", "4242"}}, "LutValue", "4242"},
    {"vendor-extension.xml", {{"SensorTemperatureRaw", "351"}}, "SensorTemperature", "351"},
    {"confrom.xml", {{"RomRaw", "10597059"}}, "DeviceRom", "10597059"},
    {"textdesc.xml", {{"VendorTextRaw", "Kovra"}}, "VendorText", "Kovra"},
    {"block-polling.xml", {{"FrameCounterRaw", "1234"}}, "FrameCounter", "1234"},
    {"many-invalidators.xml", {{"Knob1", "99"}}, "Mirror", "99"},
};

// Every file of data/constructs.
inline constexpr const char* CONSTRUCT_FILES[] = {
    "inline-address.xml", "struct-inline-address.xml",
    "index.xml",          "vendor-extension.xml",
    "confrom.xml",        "textdesc.xml",
    "block-polling.xml",  "many-invalidators.xml",
};
