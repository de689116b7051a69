// The device's software parameters and the parsing of "GenICam XML Source".
#include <gtest/gtest.h>

#include "GigEVisionTestCamera.h"

namespace P = KvGigEVisionParam;

TEST(KvGigEVisionDevice, SoftwareParametersKeepTheirOrderTypesRangesDefaultsAndAttributes) {
    ASSERT_TRUE(KvGigEVisionDevice::IsAvailable());
    KvGigEVisionDevice device;
    EXPECT_EQ(device.GetRepositoryName(), "GEV - Software Specific Parameters");
    EXPECT_EQ(device.GetRepositoryIdentifier(), 16000u);
    EXPECT_EQ(device.GetRepositoryGroup(), "Gigabit Ethernet Vision");
    struct Row {
        uint32_t m_nId;
        const char* m_pName;
        uint32_t m_nType;
        const char* m_pMin;
        const char* m_pMax;
        const char* m_pDefault;
        uint32_t m_nAttributes;
    };
    // The rows are in index order, which differs from identifier order: identifier 7 comes after
    // 16. The source (0x08) and its six parts (0x33) carry different attribute values; the end of
    // the test shows that a part refuses a write.
    const Row rows[] = {
        {0, "Conversion Flags", 1, "0", "9223372036854775807", "0", 0x2B},
        {1, "RGB Filter Red Gain", 2, "1e-04", "1000", "1", 0x0A},
        {2, "RGB Filter Green Gain", 2, "1e-04", "1000", "1", 0x0A},
        {3, "RGB Filter Blue Gain", 2, "1e-04", "1000", "1", 0x0A},
        {4, "RGB Filter Red Offset", 1, "0", "65535", "0", 0x0A},
        {5, "RGB Filter Green Offset", 1, "0", "65535", "0", 0x0A},
        {6, "RGB Filter Blue Offset", 1, "0", "65535", "0", 0x0A},
        {8, "Bad Image Passthrough", 3, "0", "1", "0", 0x08},
        {9, "Ignore Missing Packets", 3, "0", "1", "0", 0x08},
        {16, "Maximum Pending Requests", 1, "0", "4096", "32", 0x28},
        {7, "GenICam XML Source", 0, "", "", "", 0x08},
        {8192, "GenICam XML Location", 0, "", "", "", 0x33},
        {8193, "GenICam XML Filename", 0, "", "", "", 0x33},
        {8194, "GenICam XML Extension", 0, "", "", "", 0x33},
        {8195, "GenICam XML Repository Vendor", 0, "", "", "", 0x33},
        {8196, "GenICam XML Repository Model", 0, "", "", "", 0x33},
        {8197, "GenICam XML File Address", 1, "0", "4294967295", "0", 0x33},
        {8198, "GenICam XML File Length", 1, "0", "4294967295", "0", 0x33},
    };
    // 18 parameters: eleven of the device's own and seven for the XML source and its parts.
    ASSERT_EQ(device.GetParameterCount(), std::size(rows));
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        KvParameterInfo info;
        // Looked up by index i, not by identifier.
        ASSERT_EQ(device.GetParameterInfo(i, info), KvCode::OK);
        SCOPED_TRACE(row.m_pName);
        EXPECT_EQ(info.m_nIdentifier, row.m_nId);
        EXPECT_EQ(info.m_sName, row.m_pName);
        EXPECT_EQ(info.m_nType, row.m_nType);
        EXPECT_EQ(info.m_sMinimum, row.m_pMin);
        EXPECT_EQ(info.m_sMaximum, row.m_pMax);
        EXPECT_EQ(info.m_sDefault, row.m_pDefault);
        // On a fresh device each current value equals its default.
        EXPECT_EQ(info.m_sValue, row.m_pDefault);
        EXPECT_EQ(info.m_nAttributes, row.m_nAttributes);
    }
    EXPECT_TRUE(device.IsReadOnlyCheckingEnabled());
    EXPECT_EQ(device.SetParameter(P::XML_LOCATION, "http"), KvCode::READ_ONLY);
    // 64 lies within 0 to 4096, so the write succeeds where the location's was refused.
    EXPECT_EQ(device.SetParameter(P::MAX_PENDING_REQUESTS, int64_t{64}), KvCode::OK);
}

TEST(KvGigEVisionDevice, SourceStringsSplitIntoTheirParts) {
    struct Row {
        const char* m_pSource;
        const char* m_pLocation;
        const char* m_pFile;
        const char* m_pExtension;
        const char* m_pVendor;
        const char* m_pModel;
        int64_t m_nAddress;
        int64_t m_nLength;
    };
    // For example, "Local:camera.zip;10000;2F4C" yields the kind "local" in lower case, the file
    // "camera.zip", the extension "zip", then address 0x10000 and length 0x2F4C read as hex. The
    // rows expect empty fields to be skipped, a single number to clear everything, a non-hex
    // number to stop reading, and anything but exactly two repository parts to clear everything.
    const Row rows[] = {
        {"Local:camera.zip;10000;2F4C", "local", "camera.zip", "zip", "", "", 0x10000, 0x2F4C},
        // The kind ignores case; the parts keep theirs.
        {"LOCAL:Cam.XML;400;1000", "local", "Cam.XML", "xml", "", "", 0x400, 0x1000},
        {"Local:cam.zip;;400;;1000;", "local", "cam.zip", "zip", "", "", 0x400, 0x1000},
        {"Local:cam.zip;400", "", "", "", "", "", 0, 0},
        {"Local:cam.zip;XYZ;100", "local", "cam.zip", "zip", "", "", 0, 0},
        {"Local:cam.zip;100;XYZ", "local", "cam.zip", "zip", "", "", 0x100, 0},
        {"Local:camera;100;200", "local", "camera", "", "", "", 0x100, 0x200},
        {"http://127.0.0.1/x/Cam.ZIP", "http", "//127.0.0.1/x/Cam.ZIP", "zip", "", "", 0, 0},
        {"File:/tmp/xml/camera.xml", "file", "/tmp/xml/camera.xml", "xml", "", "", 0, 0},
        {"FILE:/tmp/camera", "file", "/tmp/camera", "", "", "", 0, 0},
        {"Repository:Quenlo;gige_vision", "repository", "", "", "Quenlo", "gige_vision", 0, 0},
        {"Repository:Quenlo;", "", "", "", "", "", 0, 0},
        {"Repository:a;b;c", "", "", "", "", "", 0, 0},
        {"", "", "", "", "", "", 0, 0},
        {"x", "", "", "", "", "", 0, 0},
    };
    KvGigEVisionDevice device;
    // Start from a full set, so that every row must clear what it does not set.
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "Local:a.b;1;2"), KvCode::OK);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_pSource);
        // Every row is accepted, even one that yields no parts; the source keeps its text exactly
        // as given.
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, row.m_pSource), KvCode::OK);
        EXPECT_EQ(TextParam(device, P::XML_SOURCE), row.m_pSource);
        EXPECT_EQ(TextParam(device, P::XML_LOCATION), row.m_pLocation);
        EXPECT_EQ(TextParam(device, P::XML_FILENAME), row.m_pFile);
        EXPECT_EQ(TextParam(device, P::XML_EXTENSION), row.m_pExtension);
        EXPECT_EQ(TextParam(device, P::XML_VENDOR), row.m_pVendor);
        EXPECT_EQ(TextParam(device, P::XML_MODEL), row.m_pModel);
        EXPECT_EQ(IntParam(device, P::XML_ADDRESS), row.m_nAddress);
        EXPECT_EQ(IntParam(device, P::XML_LENGTH), row.m_nLength);
        // Setting the source fills the read-only parts, yet checking must be enabled again
        // afterwards.
        EXPECT_TRUE(device.IsReadOnlyCheckingEnabled());
    }
}

TEST(KvGigEVisionDevice, OperationsWithoutACameraFailWithTheirOwnTexts) {
    KvGigEVisionDevice device;
    std::string message;
    EXPECT_EQ(device.ResetCamera(), KvCode::NOT_SUPPORTED);
    // Each failing call is paired with the code and message read just after it.
    EXPECT_EQ(ErrorCode(device, &message), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(message, "Camera reset is not supported at the moment");
    EXPECT_EQ(device.ShowDialog(nullptr), KvCode::WRONG_STATE);
    EXPECT_EQ(ErrorCode(device, &message), KvCode::WRONG_STATE);
    EXPECT_EQ(message, "Device is not connected!");
    // These two succeed without a camera.
    EXPECT_EQ(device.UpdateToCamera(true), KvCode::OK);
    EXPECT_EQ(device.Disconnect(), KvCode::OK) << "nothing to do";
    // No XML loaded: every name is "another node", and asking does not throw.
    EXPECT_EQ(device.GetNodeType("Width"), 14u);
    const GenApi::CNodeMapRef* map = nullptr;
    // A node map exists even with no XML loaded.
    EXPECT_EQ(device.GetNodeMap(&map), KvCode::OK);
    EXPECT_NE(map, nullptr);
    // These tests also need the GENICAM_ROOT environment variable to be set.
    EXPECT_NE(std::getenv("GENICAM_ROOT"), nullptr);
}
