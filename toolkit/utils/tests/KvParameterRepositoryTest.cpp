/*
 * Tests for KvParameterRepository: how it assigns identifiers, converts and checks written values,
 * reads values into other C++ types, handles read-only attributes, enumerations, ranges, defaults
 * and changed flags. HookedRepository overrides the set and get hooks so a test can see each call
 * the repository makes and make a hook refuse or write back. Each test builds its own repository,
 * so no state carries from one test to the next. Results are KvResult codes, with 0 for success,
 * compared against KvCode constants or against the hook's own code.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "KvParameterRepository.h"

namespace {

// One recorded OnParameterSet call with every argument copied. A write of int64 500 arrives as
// text "500", intValue 500 and realValue 500.0, so a test can check all three forms of one value.
struct SetCall {
    uint32_t index;
    uint32_t id;
    KvString name;
    bool checkOnly;
    KvString text;
    int64_t intValue;
    double realValue;
};

// A repository whose hooks record their calls and refuse on demand; the get
// hook can refresh a value by writing it, as device owners do.
class HookedRepository : public KvParameterRepository {
public:
    // Appended in call order, so back() is the latest write, including writes made from
    // RestoreDefault and from the get hook.
    std::vector<SetCall> m_SetCalls;
    std::vector<KvString> m_GetCalls;
    // Name of the parameter whose writes the set hook refuses.
    KvString m_sRefuseSetOf;
    // Refusal code, chosen so it cannot be confused with a KvCode the repository raises itself;
    // tests expect this same number back from SetParameter and GetErrorInfo.
    KvResult m_nSetAnswer = 17;
    KvString m_sRefusalText;  // what the refusing hook records, when not empty
    // Name of the parameter whose reads fail with KvCode::HARDWARE.
    KvString m_sRefuseGetOf;
    KvString m_sRefreshOnGet;  // parameter whose read first stores 42 into it

protected:
    // Records every call first, so refused writes and check-only trials also appear in m_SetCalls.
    // It returns 0 for any parameter other than m_sRefuseSetOf.
    KvResult OnParameterSet(uint32_t index, uint32_t id, const KvString& name, bool checkOnly,
                            const KvString& text, int64_t intValue, double realValue) override {
        m_SetCalls.push_back({index, id, name, checkOnly, text, intValue, realValue});
        if (name != m_sRefuseSetOf) {
            return 0;
        }
        // With no refusal text, the bare code goes back and the repository writes its own error
        // record, which names the parameter. With text, SetErrorInfo records that message and
        // returns m_nSetAnswer, so the caller still receives 17.
        return m_sRefusalText.IsEmpty()
                   ? m_nSetAnswer
                   : SetErrorInfo(m_sRefusalText.view(), m_nSetAnswer, "HookedRepository", 1);
    }
    // The refresh case calls SetParameter on this repository from inside its own read. That nested
    // write runs the set hook too and records a SetCall with 42, and its result becomes the hook's
    // answer.
    KvResult OnParameterGet(uint32_t, uint32_t, const KvString& name) override {
        m_GetCalls.push_back(name);
        if (name == m_sRefreshOnGet) {
            return SetParameter(name, int64_t{42});
        }
        return name == m_sRefuseGetOf ? KvCode::HARDWARE : 0;
    }
};

// Without an explicit identifier, a parameter takes its index as identifier, or the next free one
// above it. Next is index 3, but 3 is taken by Fixed, so it gets 4. Last is index 5 and 5 is free.
TEST(KvParameterRepository, ChoosesIdentifiersSoThatBaseIndicesEqualIdentifiers) {
    KvParameterRepository r;
    ASSERT_EQ(r.AddParameter("Width", KvParameterType::INT64), 0u);
    ASSERT_EQ(r.AddParameter("Height", KvParameterType::INT64), 0u);
    ASSERT_EQ(r.AddParameter("Fixed", KvParameterType::TEXT, 3), 0u);
    ASSERT_EQ(r.AddParameter("Next", KvParameterType::BOOL), 0u);  // 3 is taken: 4
    ASSERT_EQ(r.AddParameter("Far", KvParameterType::UINT8, 100), 0u);
    ASSERT_EQ(r.AddParameter("Last", KvParameterType::FLOAT), 0u);

    // Identifiers in index order, as traced in the test's opening comment; GetIndex must map each
    // one back to its index.
    const uint32_t expectedIds[] = {0, 1, 3, 4, 100, 5};
    for (uint32_t index = 0; index < 6; ++index) {
        KvParameterInfo info;
        ASSERT_EQ(r.GetParameterInfo(index, info), 0u);
        EXPECT_EQ(info.m_nIdentifier, expectedIds[index]) << info.m_sName.str();
        // Preset to a value no parameter has, so a GetIndex that wrote nothing would fail the next
        // check.
        uint32_t back = 99;
        EXPECT_EQ(r.GetIndex(expectedIds[index], back), 0u);
        EXPECT_EQ(back, index);
    }
    EXPECT_EQ(r.GetParameterCount(), 6u);
    KvString name;
    EXPECT_EQ(r.GetParameterNameByIndex(4, name), 0u);
    EXPECT_EQ(name, "Far");
    EXPECT_EQ(r.GetParameterType("Far"), KvParameterType::UINT8);
    // An unknown name yields the UNKNOWN type instead of an error code.
    EXPECT_EQ(r.GetParameterType("Nowhere"), KvParameterType::UNKNOWN);
    // 5 is both Last's index and its identifier, so either lookup yields FLOAT.
    EXPECT_EQ(r.GetParameterType(uint32_t{5}), KvParameterType::FLOAT);

    // Duplicates and unknown types are refused and leave the set unchanged.
    EXPECT_EQ(r.AddParameter("Width", KvParameterType::INT64), KvCode::INVALID_ARGUMENT);
    // Identifier 100 already belongs to Far.
    EXPECT_EQ(r.AddParameter("Other", KvParameterType::INT64, 100), KvCode::INVALID_ARGUMENT);
    // A raw type number that the repository does not accept.
    EXPECT_EQ(r.AddParameter("Odd", 14), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.AddParameter("", KvParameterType::INT64), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.GetParameterCount(), 6u);
    // Index 6 is one past the last of six parameters.
    EXPECT_EQ(r.GetParameterNameByIndex(6, name), KvCode::NOT_FOUND);
    uint32_t index = 0;
    // No parameter took identifier 2: index 2 was given 3 explicitly.
    EXPECT_EQ(r.GetIndex(2, index), KvCode::NOT_FOUND);
    // The refused additions left text in the error record.
    EXPECT_FALSE(r.GetInfoString().IsEmpty());
}

// Gain takes explicit identifier 7 at index 0, so Shutter Time is index 1 and, by the rule above,
// identifier 1.
TEST(KvParameterRepository, RefusingSetHookKeepsTheValueAndItsCodeComesBack) {
    HookedRepository r;
    ASSERT_EQ(r.AddParameter("Gain", KvParameterType::DOUBLE, 7), 0u);
    ASSERT_EQ(r.AddParameter("Shutter Time", KvParameterType::INT64), 0u);
    ASSERT_EQ(r.SetParameter("Shutter Time", int64_t{500}), 0u);
    ASSERT_EQ(r.m_SetCalls.size(), 1u);
    const SetCall& call = r.m_SetCalls[0];
    EXPECT_EQ(call.index, 1u);
    EXPECT_EQ(call.id, 1u);
    EXPECT_EQ(call.name, "Shutter Time");
    EXPECT_FALSE(call.checkOnly);
    EXPECT_EQ(call.text, "500");
    EXPECT_EQ(call.intValue, 500);
    EXPECT_EQ(call.realValue, 500.0);
    // The value went from the initial 0 to 500, so the flag rises.
    EXPECT_TRUE(r.IsParameterChanged("Shutter Time"));

    // Cleared so that the later check shows a refused write raises no flag.
    r.ClearAllChanged();
    r.m_sRefuseSetOf = "Shutter Time";
    // The hook's own code comes back unchanged from SetParameter.
    EXPECT_EQ(r.SetParameter("Shutter Time", int64_t{900}), 17u);
    int64_t value = 0;
    EXPECT_EQ(r.GetParameter("Shutter Time", value), 0u);
    EXPECT_EQ(value, 500);
    EXPECT_FALSE(r.IsParameterChanged("Shutter Time"));
    EXPECT_EQ(r.GetErrorInfo(), 17u);
    EXPECT_TRUE(r.GetInfoString().Contains("Shutter Time"));

    // The owner's own words stand, however often it repeats them; an accepted
    // value leaves the record as it was.
    r.m_sRefusalText = "Shutter too long";
    // Two rounds show that a repeated refusal neither appends to nor replaces the owner's message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(r.SetParameter("Shutter Time", int64_t{900}), 17u);
        EXPECT_EQ(r.GetInfoString(), "Shutter too long") << "attempt " << attempt;
    }
    // The third argument makes this a check-only trial for Gain.
    EXPECT_EQ(r.SetParameter("Gain", 1.5, true), 0u);
    EXPECT_EQ(r.GetInfoString(), "Shutter too long");
    r.m_sRefusalText.Empty();

    // A trial runs every check and the hook (flag true) but stores nothing.
    r.m_sRefuseSetOf.Empty();
    // Only two parameters exist, so 7 can only be Gain's identifier; the uint32_t overload looks
    // parameters up by identifier.
    EXPECT_EQ(r.SetParameter(uint32_t{7}, 2.5, true), 0u);
    EXPECT_TRUE(r.m_SetCalls.back().checkOnly);
    EXPECT_EQ(r.m_SetCalls.back().text, "2.5");
    double gain = -1.0;
    EXPECT_EQ(r.GetParameter(uint32_t{7}, gain), 0u);
    // Still the initial 0.0, since the accepted trial stored nothing.
    EXPECT_EQ(gain, 0.0);
    EXPECT_FALSE(r.IsAnyParameterChanged());

    // A value the checks refuse never reaches the hook.
    const size_t calls = r.m_SetCalls.size();
    // "fast" cannot be converted to INT64, so the write fails with WRONG_TYPE before the hook is
    // reached and no SetCall is added.
    EXPECT_EQ(r.SetParameter("Shutter Time", "fast"), KvCode::WRONG_TYPE);
    EXPECT_EQ(r.m_SetCalls.size(), calls);
}

TEST(KvParameterRepository, GetHookFailsTheReadOrRefreshesTheValue) {
    HookedRepository r;
    ASSERT_EQ(r.AddParameter("Current Temperature", KvParameterType::INT64), 0u);
    ASSERT_EQ(r.AddParameter("Camera Speed", KvParameterType::INT64), 0u);
    // Reads of this parameter fail in the get hook with KvCode::HARDWARE.
    r.m_sRefuseGetOf = "Current Temperature";
    // Sentinels: a failed read must leave the caller's variables as they were.
    int64_t value = 5;
    KvString text = "kept";
    // Both the integer and the text overload go through the get hook.
    EXPECT_EQ(r.GetParameter("Current Temperature", value), KvCode::HARDWARE);
    EXPECT_EQ(r.GetParameter("Current Temperature", text), KvCode::HARDWARE);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(text, "kept");
    // The hook returned a bare code; the repository put it in the error record.
    EXPECT_EQ(r.GetErrorInfo(), KvCode::HARDWARE);

    // The hook writes into the repository while the read is under way; the
    // read then returns the fresh value (and the lock is not held meanwhile).
    r.m_sRefreshOnGet = "Camera Speed";
    // Index 1 is Camera Speed, which still holds 0. The hook stores 42 before the read copies the
    // value out, so the read must take the value after the hook returns.
    EXPECT_EQ(r.GetParameterByIndex(1, value), 0u);
    EXPECT_EQ(value, 42);
}

// Read-only checking is on in a new repository and refuses writes to parameters whose attributes
// hold the read-only bit; turning it off lets such writes through.
TEST(KvParameterRepository, ReadOnlyCheckingGuardsWritesOnlyWhileOn) {
    KvParameterRepository r;
    ASSERT_EQ(r.AddParameter("Camera Name", KvParameterType::TEXT, 21), 0u);
    // 21 is the identifier given above. The bits in 0x33 include the read-only bit, as the refused
    // write below shows.
    ASSERT_EQ(r.SetAttributes(21, 0x33), 0u);
    uint32_t attributes = 0;
    EXPECT_EQ(r.GetAttributes("Camera Name", attributes), 0u);
    EXPECT_EQ(attributes, 0x33u);  // bits other than read-only are kept as given

    EXPECT_TRUE(r.IsReadOnlyCheckingEnabled());
    EXPECT_EQ(r.SetParameter(21, "VKR-Q1"), KvCode::READ_ONLY);
    // With checking off, the attribute is ignored and the write is accepted.
    r.EnableReadOnlyChecking(false);
    EXPECT_EQ(r.SetParameter(21, "VKR-Q1"), 0u);
    r.EnableReadOnlyChecking(true);
    EXPECT_EQ(r.SetParameter("Camera Name", "VKR-T2"), KvCode::READ_ONLY);
    // Clears only the read-only bit and keeps the other bits read back above.
    ASSERT_EQ(r.SetAttributes(21, attributes & ~KV_ATTRIBUTE_READ_ONLY), 0u);
    EXPECT_EQ(r.SetParameter("Camera Name", "VKR-T2"), 0u);
    KvString name;
    // 21 is passed as an identifier; the value read back is the write made after the bit was
    // cleared.
    EXPECT_EQ(r.GetParameter(21, name), 0u);
    EXPECT_EQ(name, "VKR-T2");
}

// Writes go through conversion, range and type checks; each row writes one
// value into a fresh parameter and reads it back as text.
TEST(KvParameterRepository, ConvertsAndChecksWrittenValues) {
    // One write case: the raw type number, an optional range, the input given as text or as a
    // double, the expected result, and the value read back as text. After a refused write the
    // value stays at its initial one, read as "0", or "" for TEXT.
    struct Row {
        uint32_t type;
        int64_t min, max;   // range set when min < max
        const char* input;  // written as text unless numeric is set
        bool numeric;
        double number;
        KvResult expected;
        const char* readBack;
    };
    // Traced examples: "0x10" parses as hex, giving 16; " 12 " is trimmed; "12abc" and "--1"
    // cannot be parsed, giving WRONG_TYPE; "49" parses but lies below the range 50..500000, giving
    // INVALID_ARGUMENT, while the bound 500000 is accepted. A parseable value beyond the type's
    // limits, such as "256" for UINT8 or 1e39 for FLOAT, gives INVALID_ARGUMENT; 2.5 into INT64
    // and 5 into TEXT give WRONG_TYPE. Doubles read back in shortest form, "0.1" and "7", and TEXT
    // is kept exactly, spaces included.
    const Row rows[] = {
        {KvParameterType::INT64, 0, 0, "-9223372036854775808", false, 0, 0, "-9223372036854775808"},
        {KvParameterType::INT64, 0, 0, "0x10", false, 0, 0, "16"},
        {KvParameterType::INT64, 0, 0, " 12 ", false, 0, 0, "12"},
        {KvParameterType::INT64, 0, 0, "12abc", false, 0, KvCode::WRONG_TYPE, "0"},
        {KvParameterType::INT64, 0, 0, "--1", false, 0, KvCode::WRONG_TYPE, "0"},
        {KvParameterType::INT64, 50, 500000, "49", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::INT64, 50, 500000, "500000", false, 0, 0, "500000"},
        {KvParameterType::INT64, 0, 0, "", true, 2.5, KvCode::WRONG_TYPE, "0"},
        {KvParameterType::UINT8, 0, 0, "255", false, 0, 0, "255"},
        {KvParameterType::UINT8, 0, 0, "256", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::INT8, 0, 0, "-129", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::INT8, -30, -18, "-18", false, 0, 0, "-18"},
        {KvParameterType::UINT16, 0, 0, "65535", false, 0, 0, "65535"},
        {KvParameterType::INT16, 0, 0, "-32769", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::UINT32, 0, 0, "4294967295", false, 0, 0, "4294967295"},
        {KvParameterType::INT32, 0, 0, "2147483648", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::UINT64, 0, 0, "18446744073709551615", false, 0, 0,
         "18446744073709551615"},
        {KvParameterType::UINT64, 0, 0, "-1", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::BOOL, 0, 0, "TRUE", false, 0, 0, "1"},
        {KvParameterType::BOOL, 0, 0, "2", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::DOUBLE, 0, 0, "6.25", false, 0, 0, "6.25"},
        {KvParameterType::DOUBLE, 0, 0, "0.1", false, 0, 0, "0.1"},
        {KvParameterType::DOUBLE, 0, 0, "nan", false, 0, KvCode::WRONG_TYPE, "0"},
        {KvParameterType::DOUBLE, 6, 30, "", true, 30.5, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::DOUBLE, 0, 0, "7", false, 0, 0, "7"},
        {KvParameterType::FLOAT, 0, 0, "1e39", false, 0, KvCode::INVALID_ARGUMENT, "0"},
        {KvParameterType::FLOAT, 0, 0, "", true, 0.1, 0, "0.1"},
        {KvParameterType::TEXT, 0, 0, "  spaced & <odd>  ", false, 0, 0, "  spaced & <odd>  "},
        {KvParameterType::TEXT, 0, 0, "", true, 5, KvCode::WRONG_TYPE, ""},
    };
    // A fresh repository per row, so the value, range and changed flag of one row cannot leak into
    // the next.
    for (const Row& row : rows) {
        KvParameterRepository r;
        ASSERT_EQ(r.AddParameter("P", row.type), 0u);
        // Rows with min equal to max keep the type's own range.
        if (row.min < row.max) {
            ASSERT_EQ(r.SetParameterRange("P", row.min, row.max), 0u);
        }
        // The text is wrapped in KvString so that the text overload is chosen.
        const KvResult got = row.numeric ? r.SetParameter("P", row.number)
                                         : r.SetParameter("P", KvString(row.input));
        // Both the input and the number are printed because only one of them is meaningful in a
        // given row.
        EXPECT_EQ(got, row.expected)
            << KvParameterTypeName(row.type) << " <- " << row.input << row.number;
        KvString text;
        EXPECT_EQ(r.GetParameter("P", text), 0u);
        EXPECT_EQ(text, row.readBack) << KvParameterTypeName(row.type) << " <- " << row.input;
        // The flag should rise exactly when the write succeeded and the value differs from the
        // initial one. INT8 "-18" raises it; the failed rows, whose values read "0" or "", do not.
        EXPECT_EQ(r.IsParameterChanged("P"), row.expected == 0 && text != "0" && text != "");
    }
}

// Reads convert the stored value into the caller's type when it fits. Otherwise they fail and
// leave the variable untouched: INVALID_ARGUMENT when the value is out of the target's range,
// WRONG_TYPE when the kinds differ, such as real to integer or text to integer.
TEST(KvParameterRepository, ReadsIntoOtherTypesOnlyWhenTheValueFits) {
    KvParameterRepository r;
    ASSERT_EQ(r.AddParameter("Taps", KvParameterType::INT64, 11), 0u);
    ASSERT_EQ(r.AddParameter("Gain", KvParameterType::DOUBLE), 0u);
    ASSERT_EQ(r.AddParameter("Label", KvParameterType::TEXT), 0u);
    // The int literal 11 selects the identifier overload, Taps's explicit identifier.
    ASSERT_EQ(r.SetParameter(11, 2), 0u);
    uint8_t taps = 0;
    EXPECT_EQ(r.GetParameter(11, taps), 0u);
    EXPECT_EQ(taps, 2);
    double asReal = 0;
    EXPECT_EQ(r.GetParameter(11, asReal), 0u);
    EXPECT_EQ(asReal, 2.0);
    bool asBool = false;
    // The stored 2 reads as true.
    EXPECT_EQ(r.GetParameter(11, asBool), 0u);
    EXPECT_TRUE(asBool);

    // 300 does not fit uint8_t, so the read fails and taps keeps 2.
    ASSERT_EQ(r.SetParameter(11, 300), 0u);
    EXPECT_EQ(r.GetParameter(11, taps), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(taps, 2);
    // -1 has no uint64_t form.
    ASSERT_EQ(r.SetParameter(11, -1), 0u);
    uint64_t big = 7;
    EXPECT_EQ(r.GetParameter(11, big), KvCode::INVALID_ARGUMENT);

    ASSERT_EQ(r.SetParameter("Gain", 1e300), 0u);
    int64_t asInteger = 0;
    float asFloat = 0;
    EXPECT_EQ(r.GetParameter("Gain", asInteger), KvCode::WRONG_TYPE);
    // 1e300 exceeds float's range, giving INVALID_ARGUMENT; the int64_t read above fails with
    // WRONG_TYPE instead.
    EXPECT_EQ(r.GetParameter("Gain", asFloat), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.GetParameter("Label", asInteger), KvCode::WRONG_TYPE);
    EXPECT_EQ(r.GetParameter("Missing", asInteger), KvCode::NOT_FOUND);
    // 99 is neither a name nor an identifier in use.
    EXPECT_EQ(r.GetParameter(uint32_t{99}, asInteger), KvCode::NOT_FOUND);

    // A literal text goes to the text overload, not to the bool one.
    EXPECT_EQ(r.SetParameter("Label", "yes"), 0u);
    KvString label;
    EXPECT_EQ(r.GetParameter("Label", label), 0u);
    // The text is stored as given, not as a bool.
    EXPECT_EQ(label, "yes");
}

// A numeric parameter starts with its type's full range. Ranges, increments and defaults are
// checked against that range and against each other. A default is stored as the value without the
// hook, and RestoreDefault writes it through the hook.
TEST(KvParameterRepository, RangesIncrementsAndDefaults) {
    HookedRepository r;
    ASSERT_EQ(r.AddParameter("Shutter Time", KvParameterType::INT64), 0u);
    ASSERT_EQ(r.AddParameter("Offset", KvParameterType::UINT8), 0u);
    ASSERT_EQ(r.AddParameter("Gain", KvParameterType::FLOAT), 0u);

    int64_t lo = 0, hi = 0;
    // UINT8 starts with its type range, 0 to 255.
    EXPECT_EQ(r.GetParameterRange("Offset", lo, hi), 0u);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    // 256 exceeds UINT8; the next line is refused because the minimum lies above the maximum.
    EXPECT_EQ(r.SetParameterRange("Offset", 0, 256), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.SetParameterRange("Offset", 10, 5), KvCode::INVALID_ARGUMENT);
    // Identifier 0 is Shutter Time.
    EXPECT_EQ(r.SetParameterRange(uint32_t{0}, 50, 500000), 0u);
    EXPECT_EQ(r.GetParameterRange(uint32_t{0}, lo, hi), 0u);
    EXPECT_EQ(lo, 50);
    EXPECT_EQ(hi, 500000);
    uint8_t small = 0, smallHi = 0;  // reading into a narrower type saturates
    EXPECT_EQ(r.GetParameterRange(uint32_t{0}, small, smallHi), 0u);
    EXPECT_EQ(small, 50);
    // 500000 exceeds uint8_t and saturates to 255 instead of failing.
    EXPECT_EQ(smallHi, 255);

    EXPECT_EQ(r.SetParameterRange("Gain", 6.0, 30.0), 0u);
    double dlo = 0, dhi = 0;
    EXPECT_EQ(r.GetParameterRange("Gain", dlo, dhi), 0u);
    EXPECT_EQ(dlo, 6.0);
    EXPECT_EQ(dhi, 30.0);
    // 1e39 lies beyond what FLOAT can hold.
    EXPECT_EQ(r.SetParameterRange("Gain", 0.0, 1e39), KvCode::INVALID_ARGUMENT);

    EXPECT_EQ(r.SetParameterIncrement("Shutter Time", 10), 0u);
    int64_t step = 0;
    EXPECT_EQ(r.GetParameterIncrement("Shutter Time", step), 0u);
    EXPECT_EQ(step, 10);
    EXPECT_EQ(r.SetParameterIncrement("Shutter Time", -1), KvCode::INVALID_ARGUMENT);

    // A default outside the range is refused; a good one is also the value,
    // set without hook and without raising the changed flag.
    EXPECT_EQ(r.SetParameterDefault("Shutter Time", 10), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.SetParameterDefault("Shutter Time", 50), 0u);
    EXPECT_TRUE(r.m_SetCalls.empty());
    EXPECT_FALSE(r.IsAnyParameterChanged());
    // A normal write calls the hook and raises the flag.
    ASSERT_EQ(r.SetParameter("Shutter Time", 900), 0u);
    EXPECT_EQ(r.RestoreDefault("Shutter Time"), 0u);
    // RestoreDefault passes the default 50 through the set hook.
    EXPECT_EQ(r.m_SetCalls.back().intValue, 50);
    KvParameterInfo info;
    ASSERT_EQ(r.GetParameterInfo(0, info), 0u);
    // The info record shows value, default, range and increment as text.
    EXPECT_EQ(info.m_sValue, "50");
    EXPECT_EQ(info.m_sDefault, "50");
    EXPECT_EQ(info.m_sMinimum, "50");
    EXPECT_EQ(info.m_sMaximum, "500000");
    EXPECT_EQ(info.m_sIncrement, "10");
}

// ENUM values are limited to declared entries. Entry names and values must each be unique, and
// entries may be added only to ENUM parameters.
TEST(KvParameterRepository, EnumerationEntriesByNameAndValue) {
    KvParameterRepository r;
    ASSERT_EQ(r.AddParameter("Communication Mode", KvParameterType::ENUM), 0u);
    ASSERT_EQ(r.AddParameter("Label", KvParameterType::TEXT), 0u);
    // Entry values need not be consecutive: 0, 1 and 5.
    ASSERT_EQ(r.AddEnumParameterValue("Communication Mode", "Unicast", 0), 0u);
    ASSERT_EQ(r.AddEnumParameterValue(uint32_t{0}, "Multicast", 1), 0u);
    ASSERT_EQ(r.AddEnumParameterValue("Communication Mode", "GigE Vision", 5), 0u);
    // The name Multicast is already taken; the next call repeats the value 5.
    EXPECT_EQ(r.AddEnumParameterValue("Communication Mode", "Multicast", 7),
              KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.AddEnumParameterValue("Communication Mode", "Again", 5), KvCode::INVALID_ARGUMENT);
    // Label is TEXT, not ENUM.
    EXPECT_EQ(r.AddEnumParameterValue("Label", "Entry", 1), KvCode::WRONG_TYPE);

    int64_t value = -1;
    // The first argument is the parameter's index, 0.
    EXPECT_EQ(r.FindEnumValueByIndex(0, "GigE Vision", value), 0u);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(r.FindEnumValueByIndex(0, "Broadcast", value), KvCode::NOT_FOUND);
    KvString entry;
    EXPECT_EQ(r.FindEnumNameByIndex(0, 1, entry), 0u);
    EXPECT_EQ(entry, "Multicast");
    // Three entries exist, but none has value 2, so the lookup works by entry value, not by
    // position; by position, 2 would have found the third entry.
    EXPECT_EQ(r.FindEnumNameByIndex(0, 2, entry), KvCode::NOT_FOUND);

    // Values are entries only; text is an entry name or its number; the text
    // form of the value is the entry name.
    EXPECT_EQ(r.SetParameter("Communication Mode", int64_t{2}), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.SetParameter("Communication Mode", "Multicast"), 0u);
    EXPECT_EQ(r.GetParameter("Communication Mode", entry), 0u);
    EXPECT_EQ(entry, "Multicast");
    // Numeric text is taken as an entry value: "5" selects the entry added with 5.
    EXPECT_EQ(r.SetParameter("Communication Mode", "5"), 0u);
    EXPECT_EQ(r.GetParameter("Communication Mode", value), 0u);
    EXPECT_EQ(value, 5);
}

// Writing the current value raises no flag, and clearing one parameter leaves the others' flags
// alone.
TEST(KvParameterRepository, ChangedFlagRisesOnlyWhenTheValueChanges) {
    KvParameterRepository r;
    ASSERT_EQ(r.AddParameter("A", KvParameterType::INT64), 0u);
    ASSERT_EQ(r.AddParameter("B", KvParameterType::TEXT), 0u);
    // 0 equals the initial value, so the flag stays down.
    EXPECT_EQ(r.SetParameter("A", 0), 0u);
    EXPECT_FALSE(r.IsParameterChanged("A"));
    EXPECT_EQ(r.SetParameter("A", 3), 0u);
    EXPECT_EQ(r.SetParameter("B", "x"), 0u);
    EXPECT_TRUE(r.IsParameterChanged(uint32_t{0}));
    EXPECT_EQ(r.ClearParameterChanged("A"), 0u);
    EXPECT_FALSE(r.IsParameterChanged("A"));
    // B's flag, raised by "x", is still set.
    EXPECT_TRUE(r.IsAnyParameterChanged());
    r.ClearAllChanged();
    EXPECT_FALSE(r.IsAnyParameterChanged());
    EXPECT_EQ(r.ClearParameterChanged("Missing"), KvCode::NOT_FOUND);
}

}  // namespace
