// GUIDs, strings and variants: the values that cross between host and plug-ins.
#include <gtest/gtest.h>

#include "ComBase.h"
#include "ComMemory.h"
#include "ComVariant.h"

TEST(ComGuid, RegistryFormRoundTripsAndOddTextIsRefused) {
    // Text is written with upper-case hex digits in braces, and that form parses back to the same
    // value.
    constexpr GUID iid = ComGuid("{8b1d54f0-4582-475d-9dd6-73ff624e627c}");
    EXPECT_EQ(ComGuidToString(iid), "{8B1D54F0-4582-475D-9DD6-73FF624E627C}");
    GUID parsed;
    ASSERT_TRUE(ComGuidFromString("{8B1D54F0-4582-475D-9DD6-73FF624E627C}", parsed));
    EXPECT_EQ(parsed, iid);
    EXPECT_EQ(parsed.Data4[7], 0x7C);
    // The empty string, text without braces, too few digits, a non-hex digit, a wrong separator
    // and trailing text are all refused, each leaving the target unchanged.
    for (const char* bad : {"", "8B1D54F0-4582-475D-9DD6-73FF624E627C",
                            "{8B1D54F0-4582-475D-9DD6-73FF624E627}",
                            "{8B1D54F0-4582-475D-9DD6-73FF624E627G}",
                            "{8B1D54F0:4582-475D-9DD6-73FF624E627C}",
                            "{8B1D54F0-4582-475D-9DD6-73FF624E627C}x"}) {
        GUID untouched = iid;
        EXPECT_FALSE(ComGuidFromString(bad, untouched)) << bad;
        EXPECT_EQ(untouched, iid) << bad;
    }
}

TEST(ComStrings, BstrKeepsLengthAndTextAcrossUtf8AndUtf16) {
    const int64_t before = ComLiveStrings();
    // A character outside the basic plane needs a surrogate pair.
    BSTR text = ComAllocBstr("Ter\xC3\xA4 \xF0\x9F\x93\xB7");
    ASSERT_NE(text, nullptr);
    // The length counts UTF-16 units, so the character needing a surrogate pair adds two to the 7;
    // index 5 holds its high half and index 7 the terminating zero.
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(text[5], 0xD83D);
    EXPECT_EQ(text[7], 0);
    EXPECT_EQ(ComBstrToUtf8(text), "Ter\xC3\xA4 \xF0\x9F\x93\xB7");
    // ComLiveStrings counts BSTRs not yet freed; it is one higher while text is held.
    EXPECT_EQ(ComLiveStrings(), before + 1);
    SysFreeString(text);
    EXPECT_EQ(ComLiveStrings(), before);
    // Broken UTF-8 turns into replacement characters instead of reading past the end.
    EXPECT_EQ(ComUtf8ToUtf16("a\xC3"), u"a\xFFFD");
    EXPECT_EQ(ComUtf8ToUtf16("\xE0\x80\x80"), u"\xFFFD\xFFFD\xFFFD");
    // A null BSTR has length zero.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(ComMemory, TaskBlocksAreCountedUntilFreed) {
    const int64_t before = ComLiveTaskBlocks();
    void* block = CoTaskMemAlloc(16);
    // Reallocation moves one block rather than adding one, so the count grows by one in all;
    // freeing null leaves it unchanged.
    block = CoTaskMemRealloc(block, 4096);
    EXPECT_EQ(ComLiveTaskBlocks(), before + 1);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(ComLiveTaskBlocks(), before);
}

namespace {
// Returns a variant that owns a new BSTR; callers must VariantClear it.
VARIANT Text(const char* utf8) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = ComAllocBstr(utf8);
    return v;
}
}  // namespace

TEST(ComVariant, TextsConvertToTheTypesPluginsStore) {
    struct Case {
        const char* text;
        VARTYPE type;
        HRESULT result;
        int64_t value;
    };
    // Cases cover trimming, range limits per target type, "2.5" rounded half to even to 2, hex and
    // "inf" refused by the character filter, and bool from both numbers and the words true and
    // false in either case.
    const Case cases[] = {
        {"80", VT_UI4, S_OK, 80},
        {" 1000 ", VT_UI4, S_OK, 1000},
        {"-13", VT_I4, S_OK, -13},
        {"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {"5000000000", VT_UI4, DISP_E_OVERFLOW, 0},
        {"255", VT_UI1, S_OK, 255},
        {"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {"2.5", VT_I4, S_OK, 2},
        {"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"0x10", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"inf", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"-1", VT_BOOL, S_OK, VARIANT_TRUE},
        {"0", VT_BOOL, S_OK, VARIANT_FALSE},
        {"True", VT_BOOL, S_OK, VARIANT_TRUE},
        {"false", VT_BOOL, S_OK, VARIANT_FALSE},
        {"maybe", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        VARIANT source = Text(c.text);
        VARIANT result;
        EXPECT_EQ(VariantChangeType(&result, &source, 0, c.type), c.result) << c.text;
        if (c.result == S_OK) {
            EXPECT_EQ(result.vt, c.type) << c.text;
            // lVal suits VT_I4; other targets read their own union member.
            int64_t value = result.lVal;
            if (c.type == VT_UI4) value = result.ulVal;
            if (c.type == VT_UI1) value = result.bVal;
            if (c.type == VT_BOOL) value = result.boolVal;
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(result.vt, VT_EMPTY) << c.text;
        }
        // Clearing both frees the source text and any text result.
        VariantClear(&source);
        VariantClear(&result);
    }
}

TEST(ComVariant, ValuesWrittenAsTextReadBackUnchanged) {
    const int64_t before = ComLiveStrings();
    VARIANT values[4];
    // Extreme and negative values, a small unsigned byte and a bool; each is turned to text and
    // parsed back to its own type.
    values[0].vt = VT_UI4, values[0].ulVal = 4294967295u;
    values[1].vt = VT_I4, values[1].lVal = -16;
    values[2].vt = VT_UI1, values[2].bVal = 204;
    values[3].vt = VT_BOOL, values[3].boolVal = VARIANT_TRUE;
    for (VARIANT& value : values) {
        VARIANT text, back;
        ASSERT_EQ(VariantChangeType(&text, &value, 0, VT_BSTR), S_OK);
        ASSERT_EQ(VariantChangeType(&back, &text, 0, value.vt), S_OK) << ComBstrToUtf8(text.bstrVal);
        EXPECT_EQ(back.llVal, value.llVal) << ComBstrToUtf8(text.bstrVal);
        VariantClear(&text);
    }
    // In place, the old text is freed.
    VARIANT v = Text("42");
    // Converting in place frees the old text, so the live string count returns to its starting
    // value.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.lVal, 42);
    EXPECT_EQ(ComLiveStrings(), before);
    VARIANT null;
    null.vt = VT_NULL;
    // A null source is refused before any conversion.
    EXPECT_EQ(VariantChangeType(&v, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
}
