// Loading files, finding nodes, typed pointers and the exceptions' records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "MemoryPort.h"

using namespace GenApi;

TEST(NodeMapLoad, ToleratesGroupsForwardReferencesAndElementsItDoesNotKnow) {
    // Schema 1.0 name space, a node that refers forward, nested Groups, an
    // unknown element, a legacy element and an Extension.
    const std::string xml = R"(<?xml version="1.0"?>
<RegisterDescription ModelName="M" VendorName="V" SchemaMajorVersion="1" SchemaMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_0">
  <Category Name="Root"><pFeature>Width</pFeature><pFeature>Missing</pFeature></Category>
  <Group Comment="outer"><Group Comment="inner">
    <Integer Name="Width"><Extension><Anything a="1"/></Extension><pValue>WidthReg</pValue></Integer>
  </Group></Group>
  <IntReg Name="WidthReg"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
  <FancyNewNode Name="Future"><Whatever>1</Whatever></FancyNewNode>
  <TextDesc Name="Legacy"/>
  <Port Name="Device"/>
</RegisterDescription>)";
    // The register's bytes are written before connecting, so Width reads them through WidthReg at
    // 0x10.
    CNodeMapRef map;
    map._LoadXMLFromString(xml);
    MemoryPort port(0x100);
    port.Put32(0x10, 640);
    ASSERT_TRUE(map._Connect(&port));

    CIntegerPtr width = map._GetNode("Width");
    ASSERT_TRUE(width.IsValid());
    EXPECT_EQ(width->GetValue(), 640);
    // An element type the map does not know still becomes a node, one that offers only the base
    // interface.
    EXPECT_EQ(map._GetNode("Future")->GetPrincipalInterfaceType(), intfIBase);
    EXPECT_NE(map._GetNode("Legacy"), nullptr);
    EXPECT_EQ(map._GetNode("Nothing"), nullptr);
    EXPECT_EQ(map._GetRootAttribute("VendorName"), "V");

    CCategoryPtr root = map._GetNode("Root");
    FeatureList_t features;
    root->GetFeatures(features);
    ASSERT_EQ(features.size(), 1u);  // the missing name is skipped
    EXPECT_EQ(features[0]->GetNode()->GetName(), "Width");

    NodeList_t nodes;
    map._GetNodes(nodes);
    // The six nodes are Root, Width, WidthReg, Future, Legacy and Device; the Group elements only
    // wrap nodes and become none themselves.
    EXPECT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[1]->GetName(), "Width");  // file order, groups flattened
}

TEST(NodeMapLoad, RefusesWhatIsNotAGenICamFileWithWhereItFailed) {
    const char* bad[] = {
        "",
        "plain text",
        "<RegisterDescription>",                                    // not well-formed
        "<html><body/></html>",                                     // another root
        "<RegisterDescription xmlns='http://example.org/other'/>",  // another name space
        "<!DOCTYPE RegisterDescription [<!ENTITY a 'aaaa'>]><RegisterDescription/>",
        "<RegisterDescription><Integer Name='A'/><Float Name='A'/></RegisterDescription>",
    };
    // Each refusal must be a RuntimeException that records a description, a source file and a
    // line. The empty text and the plain text are stopped before parsing, the DOCTYPE at its
    // declaration, and the duplicate name 'A' only once the node map builds the second node. In
    // every case the map stays unloaded.
    for (const char* xml : bad) {
        CNodeMapRef map;
        try {
            map._LoadXMLFromString(xml);
            ADD_FAILURE() << "loaded: " << xml;
        } catch (const GenICam::RuntimeException& e) {
            EXPECT_GT(std::strlen(e.GetDescription()), 10u) << xml;
            EXPECT_NE(std::string(e.GetSourceFileName()).find(".cpp"), std::string::npos);
            EXPECT_GT(e.GetSourceLine(), 0u);
        }
        EXPECT_FALSE(map._IsLoaded());
    }
}

TEST(NodeMapLoad, AProblemNamesTheLineWhereItIs) {
    struct Case {
        std::string xml;
        const char* expected;
    };
    const Case cases[] = {
        // A tool saved the device's name on the first line.
        {"KvSim GigE Camera 0001\n<?xml version=\"1.0\"?>\n<RegisterDescription/>",
         "line 1 is text before the XML ('KvSim GigE Camera 0001')"},
        {"\xEF\xBB\xBF\n\n  Camera\r\n<RegisterDescription/>",
         "line 3 is text before the XML ('Camera')"},
        // The nodes of GenICamFile begin on line 5.
        {GenICamFile("<Integer Name='A'>\n\n<Value>1 & 2</Value></Integer>"), "at line 7"},
        {GenICamFile("<Integer Name='A'/>\n\n<Float Name='A'/>"), "used twice (again at line 7)"},
    };
    for (const Case& c : cases) {
        CNodeMapRef map;
        try {
            map._LoadXMLFromString(c.xml);
            ADD_FAILURE() << "loaded: " << c.xml;
        } catch (const GenICam::RuntimeException& e) {
            EXPECT_NE(std::string(e.GetDescription()).find(c.expected), std::string::npos)
                << e.GetDescription();
        }
    }
}

// Text that its declared encoding cannot read: the converter's complaint and
// the line are in the load error, and nothing is printed behind the caller's back.
TEST(NodeMapLoad, ABadEncodingIsReportedInTheErrorNotOnStandardError) {
    struct Case {
        std::string xml;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<RegisterDescription>\n\n"
         "<Integer Name=\"A\"><Description>\x81\x7F\x80\xA0</Description></Integer>\n"
         "</RegisterDescription>\n",
         {"does not match its encoding at line 4", "input conversion failed",
          "0x81 0x7F 0x80 0xA0"}},
        {GenICamFile("<Integer Name='A'>\n<Description>caf\xE9 au lait</Description></Integer>"),
         {"at line 6", "not proper UTF-8", "0xE9"}},
    };
    // Standard error is captured around each load, so any report libxml2 printed itself would fail
    // the empty check below.
    for (const Case& c : cases) {
        CNodeMapRef map;
        ::testing::internal::CaptureStderr();
        std::string error;
        try {
            map._LoadXMLFromString(c.xml);
        } catch (const GenICam::RuntimeException& e) {
            error = e.GetDescription();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        for (const std::string& part : c.expected) {
            EXPECT_NE(error.find(part), std::string::npos) << error;
        }
    }
    // The same route leaves a correct conversion alone.
    CNodeMapRef latin1;
    latin1._LoadXMLFromString(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RegisterDescription>"
        "<Integer Name=\"A\"><Description>caf\xE9</Description></Integer></RegisterDescription>");
    // The declared ISO-8859-1 byte 0xE9 arrives converted to its two UTF-8 bytes.
    EXPECT_EQ(latin1._GetNode("A")->GetDescription(), "caf\xC3\xA9");
}

// The file is untrusted: nesting has limits and no document type is read,
// neither inline nor from a file it names.
TEST(NodeMapLoad, NestingLimitsAndDocumentTypes) {
    // Wraps inner in levels copies of open and close.
    auto nested = [](const std::string& open, const std::string& close, int levels,
                     const std::string& inner) {
        std::string text;
        for (int i = 0; i < levels; ++i) {
            text += open;
        }
        text += inner;
        for (int i = 0; i < levels; ++i) {
            text += close;
        }
        return text;
    };
    const std::string integer = "<Integer Name='Deep'><Value>7</Value></Integer>";
    // A register's inline formula is a node inside a node; EnumEntry too.
    auto nodeInNodes = [&](int levels) {
        return "<Integer Name='Deep'><Value>7</Value>" +
               nested("<Wrap>", "</Wrap>", levels, "<x/>") + "</Integer>";
    };
    struct Case {
        std::string xml;
        const char* expected;  // nullptr: loads
    };
    const Case cases[] = {
        {GenICamFile(nested("<Group>", "</Group>", 32, integer)), nullptr},
        {GenICamFile(nested("<Group>", "</Group>", 33, integer)), "groups nested too deeply"},
        {GenICamFile(nodeInNodes(4)), nullptr},
        {GenICamFile(nodeInNodes(5)), "node elements nested too deeply"},
        {"<!DOCTYPE RegisterDescription SYSTEM \"/etc/hostname\">" + GenICamFile(integer),
         "document type declarations are not accepted"},
    };
    for (const Case& c : cases) {
        CNodeMapRef map;
        try {
            map._LoadXMLFromString(c.xml);
            // A case that loads must expect no error, and must give Deep its value of 7.
            EXPECT_EQ(c.expected, nullptr) << "loaded: " << c.xml;
            EXPECT_EQ(CIntegerPtr(map._GetNode("Deep"))->GetValue(), 7);
        } catch (const GenICam::RuntimeException& e) {
            ASSERT_NE(c.expected, nullptr) << e.GetDescription();
            EXPECT_NE(std::string(e.GetDescription()).find(c.expected), std::string::npos)
                << e.GetDescription();
        }
    }
}

TEST(NodeMapLoad, AttributeTextsKeepEscapedCharacters) {
    CNodeMapRef map;
    // After trimming, &amp; and &#38; both become '&', and &lt;, &gt; and &#65; become '<', '>'
    // and 'A', giving "R&D <1> &A". "a&amp;amp;b" loses only one level of escaping and becomes
    // "a&amp;b".
    map._LoadXMLFromString(
        R"(<RegisterDescription ModelName=" R&amp;D &lt;1&gt; &#38;&#65; " VendorName="a&amp;amp;b"/>)");
    EXPECT_EQ(map._GetRootAttribute("ModelName"), "R&D <1> &A");
    EXPECT_EQ(map._GetRootAttribute("VendorName"), "a&amp;b");
}

TEST(NodeMapLoad, SecondLoadIsRefusedUntilDestroyed) {
    CNodeMapRef map;
    map._LoadXMLFromString(GenICamFile(""));
    // A second load is a LogicalErrorException, not a parse error, and it leaves the first map in
    // place.
    EXPECT_THROW(map._LoadXMLFromString(GenICamFile("")), GenICam::LogicalErrorException);
    map._Destroy();
    EXPECT_NO_THROW(map._LoadXMLFromString(GenICamFile("")));
}

TEST(NodeMapLoad, FindsVendorModelFilesBelowGenicamRoot) {
    // The process id keeps the temporary repository apart from those of parallel runs.
    const auto root =
        std::filesystem::temp_directory_path() / ("genapi-repo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "xml" / "GenApi" / "Varkel");
    std::ofstream(root / "xml" / "GenApi" / "Varkel" / "VKR-Q1.xml")
        << GenICamFile("<Integer Name='Answer'><Value>42</Value></Integer>");
    ::setenv("GENICAM_ROOT", root.c_str(), 1);

    CNodeMapRef map;
    map._LoadXMLFromFile("Varkel", "VKR-Q1");
    EXPECT_EQ(CIntegerPtr(map._GetNode("Answer"))->GetValue(), 42);

    CNodeMapRef other;
    // The missing model file raises when it is opened.
    EXPECT_THROW(other._LoadXMLFromFile("Varkel", "VKR-T2"), GenICam::RuntimeException);
    // Bad names raise InvalidArgumentException before GENICAM_ROOT is even read.
    for (auto [vendor, model] : {std::pair{"..", "x"}, {"Varkel", "../../etc/passwd"}, {"", "m"}}) {
        EXPECT_THROW(other._LoadXMLFromFile(vendor, model), GenICam::InvalidArgumentException);
    }
    ::unsetenv("GENICAM_ROOT");
    // With GENICAM_ROOT unset, even a file that exists cannot be found.
    EXPECT_THROW(other._LoadXMLFromFile("Varkel", "VKR-Q1"), GenICam::RuntimeException);
    std::filesystem::remove_all(root);
}

TEST(NodeMapLoad, TypedPointersAreEmptyForOtherKindsAndRaiseWhenUsed) {
    CNodeMapRef map;
    map._LoadXMLFromString(GenICamFile("<Float Name='Gain'><Value>1.5</Value></Float>"));
    CIntegerPtr asInteger = map._GetNode("Gain");
    CFloatPtr asFloat = map._GetNode("Gain");
    CIntegerPtr missing = map._GetNode("Width");
    // A typed pointer taken from a node of another kind is empty, the same as one taken from a
    // missing name.
    EXPECT_FALSE(asInteger.IsValid());
    EXPECT_TRUE(asFloat.IsValid());
    EXPECT_EQ(asFloat->GetValue(), 1.5);
    try {
        // Using an empty typed pointer raises a LogicalErrorException from the pointer's header
        // instead of crashing.
        missing->GetValue();
        FAIL();
    } catch (const GenICam::LogicalErrorException& e) {
        EXPECT_STREQ(e.GetDescription(), "NULL poiner dereferenced");
        EXPECT_NE(std::string(e.GetSourceFileName()).find("Pointer.h"), std::string::npos);
    }
    CNodePtr node = asFloat;  // widening keeps the node
    EXPECT_EQ(node->GetName(), "Gain");
}

TEST(NodeMapLoad, ConnectBindsThePortNamedAfterTheDeviceOrTheOnlyPort) {
    MemoryPort port(16);
    CNodeMapRef onlyOther;
    onlyOther._LoadXMLFromString(
        R"(<RegisterDescription xmlns="http://www.genicam.org/GenApi/Version_1_0">
      <Port Name="Cam"/></RegisterDescription>)");
    // The only port is named "Cam", not after the device, so the fallback binds it and it becomes
    // RW.
    EXPECT_TRUE(onlyOther._Connect(&port));
    EXPECT_EQ(onlyOther._GetNode("Cam")->GetAccessMode(), RW);

    CNodeMapRef two;
    two._LoadXMLFromString(
        R"(<RegisterDescription><Port Name="A"/><Port Name="B"/></RegisterDescription>)");
    // Two ports leave the fallback ambiguous; naming "B" binds only B, and A stays NA.
    EXPECT_FALSE(two._Connect(&port));
    EXPECT_TRUE(two._Connect(&port, "B"));
    EXPECT_EQ(two._GetNode("A")->GetAccessMode(), NA);
}

TEST(NodeMapLoad, TheLibraryAnswersARunTimeProbeByItsPlainName) {
    // The GigE Vision library finds this library with dlopen and probes it
    // before it uses the C++ interfaces.
    void* self = ::dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    // The symbol is looked up in the running program by its unmangled name, and the probe must
    // return the same text as a direct call.
    auto probe = reinterpret_cast<const char* (*)()>(::dlsym(self, "GenApiLibraryVersion"));
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(probe(), GenApiLibraryVersion());
    ::dlclose(self);
}
