/*
 * Builds the GPIO program text and selector list for the camera's I/O blocks, and converts pulse
 * and delay times to and from the camera's counts. KovraMakeGpioProgram takes one of five fixed
 * rows, makes sure the text ends in CRLF, and may append a Q0 line. For programs 1 to 3 with
 * risingEdge it then inverts every I1 reference. The pulse helpers share one unit from
 * KovraPulseUnitNs, so fields and times convert back and forth up to truncation.
 */
#include "KovraIoPrograms.h"

namespace {

struct ProgramRow {
    std::vector<KovraSelector> m_Selectors;
    const char* m_pFixedText;
};

// There is no bound check here, so callers must pass 0 to 4, as KovraMakeGpioProgram does.
const ProgramRow& Row(int64_t program) {
    static const ProgramRow ROWS[5] = {
        {{{0, 0, nullptr}, {1, 0, nullptr}, {7, 0, nullptr}, {5, 1, nullptr}},
         "Q1 = I5\r\nQ5 = I1\r\nQ4 = I7\r\n"},
        {{{0, 0, nullptr}, {1, 0, nullptr}, {2, 0, "Delayer 0 Output"}, {5, 1, nullptr}},
         "Q1 = I5\r\nQ10 = I1\r\nQ5 = I2\r\n"},
        {{{0, 0, nullptr}, {1, 0, nullptr}, {2, 0, "Counter 0 Equal"}, {5, 1, nullptr}},
         "Q1 = I5\r\nQ10 = I1\r\nQ17 = I0 & !I2\r\nQ5 = !I2\r\n"},
        {{{0, 0, nullptr}, {1, 0, nullptr}, {5, 1, nullptr}}, "Q1 = I5\r\nQ5 = I1\r\n"},
        {{{0, 0, "GPIO Control Bit 0"},
          {1, 0, "Pulse Generator 3 Output"},
          {3, 0, "Pulse Generator 2 Output"},
          {5, 1, nullptr},
          {6, 0, "Counter 0 Equal"}},
         "Q1 = I5\r\nQ4 = I1\r\nQ11 = I0\r\nQ17 = I1\r\nQ10=I3 & !I6"},
    };
    return ROWS[program];
}

constexpr const char* Q0_LINES[5] = {"Q0 = I7\r\n", "Q0 = I2\r\n", "Q0 = !I2\r\n", "Q0 = I1\r\n",
                                     "Q0 = I1\r\n"};

}  // namespace

std::optional<KovraGpioProgram> KovraMakeGpioProgram(int64_t program, int64_t qZeroProgram,
                                                     bool risingEdge) {
    if (program < 0 || program > 4) {
        return std::nullopt;
    }
    const ProgramRow& row = Row(program);
    KovraGpioProgram result{row.m_Selectors, KvString(row.m_pFixedText)};
    // Program 4's fixed text has no final CRLF; without this step its last line and an appended Q0
    // line would run together.
    if (!result.m_sText.EndsWith("\r\n")) {
        result.m_sText += "\r\n";
    }
    if (qZeroProgram >= 0 && qZeroProgram <= 4) {
        result.m_sText += Q0_LINES[qZeroProgram];
    }
    // Example: program 1 gives "Q10 = I1", which becomes "Q10 =!I1". A Q0 line "Q0 = I1" (choice 3
    // or 4) is appended before this loop, so it is inverted too. Starting the search at 1 keeps at
    // - 1 in range.
    if (risingEdge && program >= 1 && program <= 3) {
        // Every I1 that has a character before it gets that character turned
        // into "!" (the space before the reference).
        for (size_t at = result.m_sText.Find("I1", 1); at != KvString::npos;
             at = result.m_sText.Find("I1", at + 2)) {
            result.m_sText.SetAt(at - 1, '!');
        }
    }
    return result;
}

uint64_t KovraPulseUnitNs(uint32_t granularity) {
    // Granularity 0 gives 30 ns per count, and 3 gives 120 ns.
    return 30ull * (static_cast<uint64_t>(granularity) + 1);
}

KovraPulseFields KovraPulseFieldsFor(uint64_t widthNs, uint64_t delayNs, uint32_t granularity) {
    const uint64_t unit = KovraPulseUnitNs(granularity);
    // Both divisions truncate, and the delay field is one count short. At granularity 0, a width
    // of 300 ns and a delay of 600 ns give 10 and 19, and a delay under one unit gives -1.
    return {widthNs / unit, static_cast<int64_t>(delayNs / unit) - 1};
}

void KovraPulseTimesFor(const KovraPulseFields& fields, uint32_t granularity, uint64_t& widthNs,
                        uint64_t& delayNs) {
    const uint64_t unit = KovraPulseUnitNs(granularity);
    widthNs = fields.m_nWidth * unit;
    // Fields 10 and 19 at granularity 0 give back 300 ns and 600 ns. A width of 301 ns would come
    // back as 300 ns.
    delayNs = static_cast<uint64_t>(fields.m_nDelay + 1) * unit;
}

int64_t KovraDelayTicksFor(int64_t microseconds) {
    // 990/90 is 11 ticks per microsecond, so 5 us gives 55 ticks. Zero or negative times are
    // raised to one tick.
    const int64_t ticks = microseconds * 990 / 90;
    return ticks < 1 ? 1 : ticks;
}

int64_t KovraDelayMicrosecondsFor(int64_t ticks) {
    // 55 ticks give 5 us, and a single tick gives 0.
    return ticks * 90 / 990;
}
