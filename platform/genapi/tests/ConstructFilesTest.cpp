// The construct files of data/constructs, read from memory: each construct
// reads the value its register holds.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ConstructFiles.h"
#include "MemoryPort.h"

using namespace GenApi;

namespace {

// Opening is not checked: a missing file reads as empty text, which the load then refuses as an
// empty file.
std::string ReadConstructFile(const std::string& name) {
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/constructs/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ConstructFiles, EachConstructReadsTheValueItsRegisterHolds) {
    for (const ConstructCase& c : CONSTRUCT_CASES) {
        SCOPED_TRACE(std::string(c.m_pFile) + ": " + c.m_pRead);
        CNodeMapRef map;
        map._LoadXMLFromString(ReadConstructFile(c.m_pFile));
        // The port's 0x21000 bytes reach past 0x20800, the address the invalidator test writes
        // behind the map's back.
        MemoryPort port(0x21000);
        ASSERT_TRUE(map._Connect(&port));
        for (const auto& [feature, text] : c.m_Writes) {
            // A null feature marks the unused second write slot.
            if (feature) {
                CValuePtr value = map._GetNode(feature);
                ASSERT_TRUE(value.IsValid()) << feature;
                value->FromString(text);
            }
        }
        CValuePtr read = map._GetNode(c.m_pRead);
        ASSERT_TRUE(read.IsValid());
        EXPECT_EQ(read->ToString(), c.m_pExpected);
    }
}

TEST(ConstructFiles, AnyOfTwelveInvalidatorsDropsTheCachedValue) {
    CNodeMapRef map;
    map._LoadXMLFromString(ReadConstructFile("many-invalidators.xml"));
    MemoryPort port(0x21000);
    ASSERT_TRUE(map._Connect(&port));
    CIntegerPtr mirror = map._GetNode("Mirror");
    // Knob1 is covered by the case table. For knob 5, the port first holds 5, then 105; Mirror
    // keeps its cached value until Knob5 is set, and then it reads 105.
    for (int knob = 2; knob <= 12; ++knob) {
        SCOPED_TRACE(knob);
        port.Put32(0x20800, static_cast<uint32_t>(knob));
        const int64_t before = mirror->GetValue();
        port.Put32(0x20800, static_cast<uint32_t>(100 + knob));
        EXPECT_EQ(mirror->GetValue(), before) << "cached until an invalidator changes";
        CIntegerPtr(map._GetNode(("Knob" + std::to_string(knob)).c_str()))->SetValue(knob);
        EXPECT_EQ(mirror->GetValue(), 100 + knob);
    }
}
