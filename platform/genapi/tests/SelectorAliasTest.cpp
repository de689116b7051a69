// The relations a file states between features without building one on the
// other: pSelected (selectors and what they select) and pAlias.
#include <gtest/gtest.h>

#include <algorithm>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

// Gain is selected by two selectors, and GainSelector also names a missing feature; GainRaw
// aliases Gain and reads the same register (GainReg at 0x4), while BlackLevel aliases a node that
// does not exist.
const char* kNodes = R"(
  <Enumeration Name="GainSelector"><pSelected>Gain</pSelected><pSelected>BlackLevel</pSelected>
    <pSelected>NoSuchFeature</pSelected>
    <EnumEntry Name="Red"><Value>0</Value></EnumEntry><EnumEntry Name="Blue"><Value>1</Value></EnumEntry>
    <pValue>SelectorReg</pValue></Enumeration>
  <Integer Name="ChannelSelector"><pSelected>Gain</pSelected><Value>0</Value><Min>0</Min><Max>3</Max></Integer>
  <IntReg Name="SelectorReg"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="Gain" NameSpace="Standard"><pValue>GainReg</pValue><Min>0</Min><Max>100</Max></Integer>
  <IntReg Name="GainReg"><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="GainRaw"><pAlias>Gain</pAlias><pValue>GainReg</pValue></Integer>
  <Integer Name="BlackLevel"><pAlias>NoSuchFeature</pAlias><Value>5</Value></Integer>
)";

// Turns a feature list into its names, in list order, so a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::string> Names(const FeatureList_t& features) {
    std::vector<std::string> names;
    for (IValue* f : features) {
        names.push_back(f->GetName());
    }
    return names;
}

// Looks only at direct children, which is enough to show that pSelected and pAlias add no child
// link.
bool HasChild(INode* node, const char* name) {
    NodeList_t children;
    node->GetChildren(children);
    return std::any_of(children.begin(), children.end(),
                       [&](INode* c) { return c->GetName() == name; });
}

}  // namespace

TEST(Selector, SelectorsKnowWhatTheySelectAndTheSelectedKnowTheirSelectors) {
    CNodeMapRef map;
    map._LoadXMLFromString(GenICamFile(kNodes));
    // Reused for every query; the empty checks after it held names rely on each call replacing its
    // contents.
    FeatureList_t features;

    CSelectorPtr gainSelector = map._GetNode("GainSelector");
    EXPECT_TRUE(gainSelector->IsSelector());
    gainSelector->GetSelectedFeatures(features);
    EXPECT_EQ(Names(features), (std::vector<std::string>{"Gain", "BlackLevel"}))
        << "in file order; a name without a node is skipped";

    CSelectorPtr gain = map._GetNode("Gain");
    EXPECT_FALSE(gain->IsSelector());
    gain->GetSelectedFeatures(features);
    EXPECT_TRUE(features.empty());
    gain->GetSelectingFeatures(features);
    std::vector<std::string> selecting = Names(features);
    // Sorted because the test does not fix the order in which selectors are reported.
    std::sort(selecting.begin(), selecting.end());
    EXPECT_EQ(selecting, (std::vector<std::string>{"ChannelSelector", "GainSelector"}));

    CSelectorPtr(map._GetNode("BlackLevel"))->GetSelectingFeatures(features);
    EXPECT_EQ(Names(features), std::vector<std::string>{"GainSelector"});
    // No selector names GainReg, so its list must come back empty.
    CSelectorPtr(map._GetNode("GainReg"))->GetSelectingFeatures(features);
    EXPECT_TRUE(features.empty());
}

TEST(Selector, AliasNamesTheOtherNodeAndNeitherRelationIsADependency) {
    CNodeMapRef map;
    map._LoadXMLFromString(GenICamFile(kNodes));
    // 0x10 bytes cover SelectorReg at 0x0 and GainReg at 0x4, four bytes each.
    MemoryPort port(0x10);
    map._Connect(&port);

    INode* raw = map._GetNode("GainRaw");
    ASSERT_NE(raw->GetAlias(), nullptr);
    EXPECT_EQ(raw->GetAlias(), map._GetNode("Gain"));
    EXPECT_EQ(map._GetNode("Gain")->GetAlias(), nullptr);
    EXPECT_EQ(map._GetNode("BlackLevel")->GetAlias(), nullptr) << "alias of a missing node";

    // The selector's value comes from its register only, and the alias's from its own
    // pValue: reading them must not touch what they merely point at.
    EXPECT_FALSE(HasChild(map._GetNode("GainSelector"), "Gain"));
    EXPECT_TRUE(HasChild(map._GetNode("GainSelector"), "SelectorReg"));
    EXPECT_FALSE(HasChild(raw, "Gain"));
    // Writes GainReg directly; GainRaw reads 42 through its own pValue, with no detour through
    // Gain.
    port.Put32(0x4, 42);
    CIntegerPtr gainRaw = raw;
    EXPECT_EQ(gainRaw->GetValue(), 42);
    CEnumerationPtr selector = map._GetNode("GainSelector");
    // The entry Blue has value 1, so the selector writes 1 into SelectorReg at address 0x0.
    selector->FromString("Blue");
    EXPECT_EQ(port.Get32(0x0), 1u);
}
