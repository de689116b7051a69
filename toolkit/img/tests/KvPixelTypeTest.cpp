/*
 * Checks the pixel type factory against the identifiers the system uses. Each known identifier
 * must report its depth, bytes per pixel, colour and Bayer flags, name and frame buffer sizes, and
 * unknown identifiers must give an invalid type that sizes nothing and builds no converter.
 * Further tests check display names and unpacked identifiers, and which source and destination
 * pairs have a converter along with the status CreateConverter returns. The last test maps each
 * network camera format code to its toolkit type and Bayer flag, and checks that the factory sizes
 * that type at the camera's own bits per pixel.
 */
#include <gtest/gtest.h>

#include <memory>

#include "KvGigEPixelFormat.h"
#include "KvPixelTypeFactory.h"

namespace {

// One row of the identifier table. Every field is compared with what the factory's type reports.
struct TypeCase {
    uint64_t id;
    uint32_t depth;
    uint32_t bytesPerPixel;
    bool color;
    size_t size5x3;  // buffer size of a 5 x 3 frame: odd sizes show the row rounding
};

// Every identifier the cameras, the network camera's format table, the decoder
// boards and the saving and display paths use, written as the numbers they send.
const TypeCase kTypes[] = {
    // Camera family: grayscale and Bayer, 8 bits, 10 and 12 packed or normalized.
    {0x10001, 8, 1, false, 15},
    {0x410002, 10, 2, false, 21},
    {0x110002, 10, 2, false, 30},
    {0x410003, 12, 2, false, 24},
    {0x110003, 12, 2, false, 30},
    {0x20010, 8, 1, true, 15},
    {0x420011, 10, 2, true, 21},
    {0x120011, 10, 2, true, 30},
    {0x420012, 12, 2, true, 24},
    {0x120012, 12, 2, true, 30},
    // Network camera formats.
    {0x410008, 10, 2, false, 24},
    {0x410009, 12, 2, false, 24},
    {0x10002, 10, 2, false, 30},
    {0x10003, 12, 2, false, 30},
    {0x10005, 16, 2, false, 30},
    {0x20011, 10, 2, true, 30},
    {0x20012, 12, 2, true, 30},
    {0x440006, 8, 2, true, 36},
    {0x40001, 8, 2, true, 36},
    {0x420002, 8, 3, true, 45},
    {0x420006, 8, 3, true, 45},
    {0x440003, 8, 3, true, 45},
    {0x420003, 8, 4, true, 60},
    {0x420007, 8, 4, true, 60},
    {0x420008, 10, 6, true, 90},
    {0x42000C, 12, 6, true, 90},
    // Decoder boards, interlaced forms included.
    {0x210001, 8, 1, false, 15},
    {0x210002, 10, 2, false, 30},
    {0x310002, 10, 2, false, 30},
    {0x240001, 8, 2, true, 36},
    {0x40002, 10, 4, true, 72},
    {0x240002, 10, 4, true, 72},
    {0x140002, 10, 4, true, 72},
    {0x340002, 10, 4, true, 72},
    // Display and saving destinations.
    {0x20002, 8, 3, true, 45},
    {0x120004, 16, 6, true, 90},
    {0x20007, 8, 4, true, 60},
};

}  // namespace

TEST(KvPixelType, EveryIdentifierOfTheSystemIsKnownWithItsSizes) {
    for (const TypeCase& c : kTypes) {
        // Printed in hex, so a failing identifier reads as it is written in the table.
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // An ASSERT returns from the whole test, so an unknown identifier stops the loop before
        // the size checks run on an invalid type.
        ASSERT_TRUE(KvPixelTypeFactory::HasPixelType(c.id));
        const KvPixelType type = KvPixelTypeFactory::GetPixelType(c.id);
        EXPECT_EQ(type.GetID(), c.id);
        EXPECT_EQ(type.GetBitDepth(), c.depth);
        EXPECT_EQ(type.GetBytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(type.IsColor(), c.color);
        // Bayer is whatever lands at 0x20010 or above once bits outside 0x2FFFF are masked. For
        // example, 0x420012 becomes 0x20012 and is Bayer, while 0x120004 becomes 0x20004 and is
        // not.
        EXPECT_EQ(type.IsBayer(), (c.id & 0x2FFFF) >= 0x20010);
        // Each row is rounded up to whole bytes. For 0x410002, five 10-bit pixels make 50 bits,
        // which round to 7 bytes, and three rows give 21. For 0x410003, 60 bits round to 8 bytes,
        // giving 24.
        EXPECT_EQ(type.GetBufferSizeFor(5, 3), c.size5x3);
        // Eight pixels hold a whole number of bytes at every depth in the table. For example, 8 ×
        // 10 bits is 80 bits, or 10 bytes per row, so two rows of 10-bit pixels must be exactly
        // bits × 16 / 8 = 20 bytes.
        EXPECT_EQ(type.GetBufferSizeFor(8, 2), size_t(type.GetBitsPerPixel()) * 16 / 8)
            << "a width of 8 has no rounding";
        EXPECT_STRNE(type.GetName(), "");
    }
}

TEST(KvPixelType, UnknownIdentifiersGiveTheInvalidType) {
    // These cover a gap among known identifiers (0x10004), a known identifier carrying bit 32 or
    // bit 23 as well, bit 23 alone, and a value just past the first Bayer identifier. None may be
    // matched by masking off the extra bits.
    for (uint64_t id : {0x0ull, 0x10004ull, 0x30001ull, 0x10001ull | (1ull << 32), 0x800000ull,
                        0x10001ull | 0x800000ull, 0x20020ull}) {
        EXPECT_FALSE(KvPixelTypeFactory::HasPixelType(id)) << std::hex << id;
        const KvPixelType type = KvPixelTypeFactory::GetPixelType(id);
        EXPECT_FALSE(type.IsValid());
        EXPECT_EQ(type.GetBufferSizeFor(640, 480), 0u);
        std::unique_ptr<KvPixelConverter> converter;
        // An unknown source gives status 6 and leaves the pointer empty, even though the
        // destination is a known type.
        EXPECT_EQ(KvPixelTypeFactory::CreateConverter(id, 0x20002, converter), 6u);
        EXPECT_FALSE(converter);
    }
}

TEST(KvPixelType, NamesAndUnpackedForms) {
    EXPECT_STREQ(KvPixelTypeFactory::GetPixelType(0x10001).GetName(), "Grayscale 8");
    EXPECT_STREQ(KvPixelTypeFactory::GetPixelType(0x340002).GetName(),
                 "YUV 10 Normalized Interlaced");
    // A packed identifier maps to the plain one of the same depth, and a network Mono10Packed maps
    // to the 10-bit grayscale identifier. A normalized identifier such as 0x110002 maps to itself.
    EXPECT_EQ(KvPixelTypeFactory::GetPixelType(0x410003).GetUnpackedID(), 0x10003u);
    EXPECT_EQ(KvPixelTypeFactory::GetPixelType(0x410008).GetUnpackedID(), 0x10002u);
    EXPECT_EQ(KvPixelTypeFactory::GetPixelType(0x420012).GetUnpackedID(), 0x20012u);
    EXPECT_EQ(KvPixelTypeFactory::GetPixelType(0x110002).GetUnpackedID(), 0x110002u);
}

TEST(KvPixelTypeFactory, ConvertersExistForWhatTheProgramsAsk) {
    struct Pair {
        uint64_t from, to;
        bool exists;
    };
    // Each listed pair is checked twice: once through HasConverter, and once through
    // CreateConverter, which must agree with it.
    const Pair pairs[] = {
        // Display and white balance: everything to RGB 24; saving: 32-bit BGR and grey.
        {0x10001, 0x20002, true},
        {0x420012, 0x20002, true},
        {0x440006, 0x20002, true},
        {0x42000C, 0x20002, true},
        {0x240002, 0x20002, true},
        {0x410009, 0x20007, true},
        {0x20010, 0x20007, true},
        {0x410003, 0x10001, true},
        {0x40001, 0x10001, true},
        {0x420002, 0x10001, true},
        // Deep frames to RGB 48 for TIFF; packed grayscale to its 16-bit form.
        {0x120012, 0x120004, true},
        {0x410002, 0x120004, true},
        {0x420008, 0x120004, true},
        {0x410003, 0x10003, true},
        {0x410009, 0x10003, true},
        {0x410003, 0x110003, true},
        {0x420011, 0x20011, true},
        {0x210002, 0x10002, true},
        {0x20002, 0x20002, true},
        // No such conversion.
        {0x20002, 0x20010, false},
        {0x40002, 0x120004, false},
        {0x10001, 0x120004, false},
        {0x410003, 0x10002, false},
        {0x420011, 0x10002, false},
        {0x10001, 0x210001, false},
        {0x10002, 0x410002, false},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(KvPixelTypeFactory::HasConverter(p.from, p.to), p.exists)
            << std::hex << p.from << " -> " << p.to;
        std::unique_ptr<KvPixelConverter> converter;
        EXPECT_EQ(KvPixelTypeFactory::CreateConverter(p.from, p.to, converter),
                  p.exists ? 0u : 26u);
        EXPECT_EQ(converter != nullptr, p.exists);
    }
}

// The network camera formats as the table of the acquisition lists them: each
// maps to its toolkit type and Bayer flag, a type the factory knows, sized as
// the camera sends it (bits per pixel in bits 16..23 of the code).
TEST(KvGigEPixelFormat, EveryWrittenFormatMapsToItsTypeOfTheCamerasSize) {
    struct Row {
        const char* name;
        uint32_t code;
        uint64_t type;
        uint32_t bayer;
    };
    // The Bayer flags 0x10, 0x40, 0x20 and 0x80 follow the GR, RG, GB and BG orders. The last row
    // of the test ties 0x80 to the named BAYER_BGGR constant.
    const Row rows[] = {
        {"Mono8", 0x01080001, 0x10001, 0},         {"Mono8Signed", 0x01080002, 0x10001, 0},
        {"BayerGR8", 0x01080008, 0x20010, 0x10},   {"BayerRG8", 0x01080009, 0x20010, 0x40},
        {"BayerGB8", 0x0108000A, 0x20010, 0x20},   {"BayerBG8", 0x0108000B, 0x20010, 0x80},
        {"Mono10Packed", 0x010C0004, 0x410008, 0}, {"Mono12Packed", 0x010C0006, 0x410009, 0},
        {"Mono10", 0x01100003, 0x10002, 0},        {"Mono12", 0x01100005, 0x10003, 0},
        {"Mono16", 0x01100007, 0x10005, 0},        {"BayerGR10", 0x0110000C, 0x20011, 0x10},
        {"BayerRG10", 0x0110000D, 0x20011, 0x40},  {"BayerGB10", 0x0110000E, 0x20011, 0x20},
        {"BayerBG10", 0x0110000F, 0x20011, 0x80},  {"BayerGR12", 0x01100010, 0x20012, 0x10},
        {"BayerRG12", 0x01100011, 0x20012, 0x40},  {"BayerGB12", 0x01100012, 0x20012, 0x20},
        {"BayerBG12", 0x01100013, 0x20012, 0x80},  {"YUV411Packed", 0x020C001E, 0x440006, 0},
        {"YUV422Packed", 0x0210001F, 0x40001, 0},  {"RGB8Packed", 0x02180014, 0x420002, 0},
        {"BGR8Packed", 0x02180015, 0x420006, 0},   {"YUV444Packed", 0x02180020, 0x440003, 0},
        {"RGBA8Packed", 0x02200016, 0x420003, 0},  {"BGRA8Packed", 0x02200017, 0x420007, 0},
        {"RGB10Packed", 0x02300018, 0x420008, 0},  {"RGB12Packed", 0x0230001A, 0x42000C, 0},
    };
    // The count catches a row dropped from or added to the table without anyone noticing.
    ASSERT_EQ(std::size(rows), 28u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto format = KvFindGigEPixelFormat(row.code);
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->m_nPixelType, row.type);
        EXPECT_EQ(format->m_nBayerFlag, row.bayer);
        ASSERT_TRUE(KvPixelTypeFactory::HasPixelType(row.type));
        const KvPixelType type = KvPixelTypeFactory::GetPixelType(row.type);
        // Bits 16..23 of the code carry the bits per pixel. For example, 0x010C0004 gives 0x0C, or
        // 12 bits, so a 64 × 4 frame needs 64 × 4 × 12 / 8 = 384 bytes. A width of 64 avoids any
        // row rounding.
        const uint32_t bits = (row.code >> 16) & 0xFF;
        EXPECT_EQ(type.GetBufferSizeFor(64, 4), size_t{64} * 4 * bits / 8);
    }
    // A code missing from the table must give an empty result rather than the nearest entry.
    EXPECT_FALSE(KvFindGigEPixelFormat(0x01080003));
    EXPECT_EQ(KvFindGigEPixelFormat(0x0108000B)->m_nBayerFlag, KvConversion::BAYER_BGGR);
}
