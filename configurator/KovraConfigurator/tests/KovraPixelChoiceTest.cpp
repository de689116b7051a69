// The pixel-format tab's reading of the camera family's pixel-type
// identifiers, and the identifier each of its choices writes.
#include <gtest/gtest.h>

#include "KovraPixelChoice.h"

TEST(KovraPixelChoice, ReadsTheFamilysIdentifiersAndRefusesOthers) {
    const struct {
        uint64_t m_nType;
        int m_nBits;
        bool m_bBayer;
        bool m_bPacked;
    } KNOWN[] = {{0x10001, 8, false, false},   {0x20010, 8, true, false},
                 {0x110002, 10, false, false}, {0x120011, 10, true, false},
                 {0x410002, 10, false, true},  {0x420011, 10, true, true},
                 {0x110003, 12, false, false}, {0x120012, 12, true, false},
                 {0x410003, 12, false, true},  {0x420012, 12, true, true}};
    for (const auto& known : KNOWN) {
        SCOPED_TRACE(known.m_nType);
        KovraPixelChoice choice;
        ASSERT_TRUE(KovraPixelChoiceOf(known.m_nType, choice));
        EXPECT_EQ(choice.m_nBits, known.m_nBits);
        EXPECT_EQ(choice.m_bBayer, known.m_bBayer);
        EXPECT_EQ(choice.m_bPacked, known.m_bPacked);
        EXPECT_EQ(KovraPixelTypeOf(choice), known.m_nType) << "the choice writes it back";
    }
    // Neither packed nor normalized, or a depth the family does not send.
    for (const uint64_t other : {0x10002ull, 0x20011ull, 0x10004ull, 0ull}) {
        KovraPixelChoice choice;
        EXPECT_FALSE(KovraPixelChoiceOf(other, choice)) << std::hex << other;
    }
    // 8 bits have no packed form.
    EXPECT_EQ(KovraPixelTypeOf({8, false, true}), 0x10001u);
    EXPECT_EQ(KovraPixelTypeOf({8, true, true}), 0x20010u);
}
