// Saving a connected device with its feature values and restoring them.
#include <gtest/gtest.h>

#include "GenICamRepository.h"
#include "GigEVisionTestCamera.h"
#include "KvDevice.h"
#include "KvXMLDocument.h"
#include "MemoryPort.h"

namespace P = KvGigEVisionParam;
using namespace GenApi;

namespace {

// Returns the device's node map as a reference. A failing GetNodeMap is reported through
// EXPECT_EQ.
CNodeMapRef& MapOf(KvGigEVisionDevice& device) {
    CNodeMapRef* map = nullptr;
    EXPECT_EQ(device.GetNodeMap(&map), KvCode::OK);
    return *map;
}

// Writes the document to saved.xml in the folder and returns the file's text. Each call overwrites
// the previous file.
std::string Saved(const KvXMLDocument& doc, const TempFolder& folder) {
    const std::string path = folder.Path("saved.xml");
    EXPECT_EQ(doc.SaveDocument(path), KvCode::OK);
    return ReadFile(path);
}

}  // namespace

TEST(KvGigEVisionPersistence, FeatureValuesTravelWithTheConfiguration) {
    GigEVisionTestCamera camera("127.0.0.173");
    TempFolder folder;
    KvGigEVisionDevice device;
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    CNodeMapRef& map = MapOf(device);
    CIntegerPtr(map._GetNode("Width"))->SetValue(320);
    CEnumerationPtr(map._GetNode("PixelFormat"))->FromString("Mono16");
    CFloatPtr(map._GetNode("ExposureTime"))->SetValue(2500.0);
    // A software parameter saved next to the feature values, so both kinds must come back.
    ASSERT_EQ(device.SetParameter(P::MAX_PENDING_REQUESTS, int64_t{64}), KvCode::OK);

    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    ASSERT_EQ(device.SaveToXML(doc), KvCode::OK) << device.GetInfoString().str();
    KvString root;
    doc.GetElementName(root);
    EXPECT_EQ(root, "Camera_Interface_Application") << "the document is where it was";
    const std::string text = Saved(doc, folder);
    EXPECT_NE(text.find("name=\"GenICamRepository\""), std::string::npos);
    EXPECT_NE(text.find("name=\"GevSCPSPacketSize\""), std::string::npos);
    // The names are quoted so that a feature whose name only contains them, for example one that
    // starts with AcquisitionStart, cannot hide that the exact name is absent.
    for (const char* left : {"GevCurrentIPAddress", "GevCCP", "GevSCDA", "GevSCPHostPort",
                             "\"AcquisitionStart\"", "\"Root\"", "\"WidthReg\""}) {
        EXPECT_EQ(text.find(left), std::string::npos) << left;
    }

    // Every saved value is changed, so each check after the load proves a restore.
    CIntegerPtr(map._GetNode("Width"))->SetValue(640);
    CEnumerationPtr(map._GetNode("PixelFormat"))->FromString("Mono8");
    CFloatPtr(map._GetNode("ExposureTime"))->SetValue(1000.0);
    ASSERT_EQ(device.SetParameter(P::MAX_PENDING_REQUESTS, int64_t{32}), KvCode::OK);
    ASSERT_EQ(device.LoadFromXML(doc), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 320);
    EXPECT_EQ(CEnumerationPtr(map._GetNode("PixelFormat"))->ToString(), "Mono16");
    EXPECT_DOUBLE_EQ(CFloatPtr(map._GetNode("ExposureTime"))->GetValue(), 2500.0);
    EXPECT_EQ(IntParam(device, P::MAX_PENDING_REQUESTS), 64);
    EXPECT_EQ(device.SetParameter(P::XML_SOURCE, "x"), KvCode::READ_ONLY)
        << "the source stays fixed while connected";
    uint32_t raw = 0;
    // Reading the register directly, without the node map, shows the value on the camera itself.
    ASSERT_EQ(device.GetDevice().ReadRegister(0x10000, &raw), KvCode::OK);
    EXPECT_EQ(raw, 320u) << "restored on the camera, not only in a cache";

    // Before connecting, a configuration brings the software parameters and
    // the source, and no feature values.
    KvGigEVisionDevice fresh;
    // Before connecting, the load brings only the software parameters and the source, as the
    // checks below show.
    ASSERT_EQ(fresh.LoadFromXML(doc), KvCode::OK) << fresh.GetInfoString().str();
    EXPECT_EQ(IntParam(fresh, P::MAX_PENDING_REQUESTS), 64);
    EXPECT_EQ(TextParam(fresh, P::XML_SOURCE), TextParam(device, P::XML_SOURCE));
    EXPECT_EQ(TextParam(fresh, P::XML_LOCATION), "local") << "the loaded source was parsed";
    uint32_t attributes = 0;
    fresh.GetAttributes(P::XML_SOURCE, attributes);
    EXPECT_EQ(attributes & KV_ATTRIBUTE_READ_ONLY, 0u) << "still free to change before connecting";
    KvXMLDocument plain;
    ASSERT_EQ(plain.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    // An unconnected device has no node map, so the saved text has no repository section.
    ASSERT_EQ(fresh.SaveToXML(plain), KvCode::OK);
    EXPECT_EQ(Saved(plain, folder).find("GenICamRepository"), std::string::npos);

    // Connecting with that configuration uses the saved source.
    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    ASSERT_EQ(fresh.Connect(camera.m_Config, 0), KvCode::OK) << fresh.GetInfoString().str();
    // plain holds no repository, and loading it into a connected device still succeeds.
    EXPECT_EQ(fresh.LoadFromXML(plain), KvCode::OK) << "no feature values is no failure";
}

TEST(GenICamRepository, MirrorsRootFeaturesAndAppliesOnlyWhatDiffers) {
    GigEVisionTestCamera camera("127.0.0.174");
    KvGigEVisionDevice device;
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    CNodeMapRef& map = MapOf(device);

    GenICamRepository repository;
    // Fills the repository with the features reachable from Root.
    ASSERT_EQ(repository.FillFromNodeMap(map), KvCode::OK);
    EXPECT_EQ(repository.GetRepositoryName(), "GenICamRepository");
    EXPECT_EQ(repository.GetRepositoryIdentifier(), 16100u);
    EXPECT_EQ(repository.GetParameterType("Width"), KvParameterType::INT64);
    EXPECT_EQ(repository.GetParameterType("ExposureTime"), KvParameterType::DOUBLE);
    EXPECT_EQ(repository.GetParameterType("PixelFormat"), KvParameterType::TEXT);
    EXPECT_EQ(repository.GetParameterType("DeviceVendorName"), KvParameterType::TEXT);
    // Commands, features not reachable from Root, and excluded names all report UNKNOWN because
    // the repository does not hold them.
    EXPECT_EQ(repository.GetParameterType("AcquisitionStart"), KvParameterType::UNKNOWN);
    EXPECT_EQ(repository.GetParameterType("WidthReg"), KvParameterType::UNKNOWN)
        << "not reachable from Root";
    EXPECT_EQ(repository.GetParameterType("GevCurrentIPAddress"), KvParameterType::UNKNOWN);
    uint32_t attributes = 0;
    ASSERT_EQ(repository.GetAttributes("Width", attributes), KvCode::OK);
    // Of the bits in the mask 0x19 (0x01, 0x08 and 0x10), only 0x08 may be set for Width.
    EXPECT_EQ(attributes & 0x19u, 0x08u);
    KvString vendor;
    repository.GetParameter("DeviceVendorName", vendor);
    EXPECT_EQ(vendor, "Varkel Inc");

    // Values the camera refuses are passed over; the others are written.
    ASSERT_EQ(repository.SetParameter("PixelFormat", "NoSuchFormat"), KvCode::OK);
    ASSERT_EQ(repository.SetParameter("Height", int64_t{200}), KvCode::OK);
    ASSERT_EQ(repository.SetParameter("DeviceUserID", "cam-7"), KvCode::OK);
    ASSERT_EQ(repository.ApplyToNodeMap(map), KvCode::OK);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Height"))->GetValue(), 200);
    EXPECT_EQ(CStringPtr(map._GetNode("DeviceUserID"))->GetValue(), "cam-7");
    EXPECT_EQ(CEnumerationPtr(map._GetNode("PixelFormat"))->ToString(), "Mono8");

    // Address, control-channel and stream-channel settings that name a connection are never
    // mirrored.
    for (const char* name :
         {"GevCurrentIPAddress", "GevPersistentIPAddress", "GevCCP", "GevMCPHostPort", "GevMCDA",
          "GevSCPHostPort", "GevSCPSFireTestPacket", "GevSCPInterfaceIndex", "GevSCDA"}) {
        EXPECT_TRUE(GenICamRepository::IsExcludedName(name)) << name;
    }
    // The "Gev" prefix alone does not exclude a feature: packet size and heartbeat time-out are
    // kept.
    EXPECT_FALSE(GenICamRepository::IsExcludedName("GevSCPSPacketSize"));
    EXPECT_FALSE(GenICamRepository::IsExcludedName("GevHeartbeatTimeout"));
}

// Writing the values back touches only the features whose value differs from
// the camera's: the others are not written at all (a write may have effects
// of its own on a camera, even of the same value).
TEST(GenICamRepository, WritesOnlyTheFeaturesWhoseValueDiffers) {
    // A node map built from a hand-written file on an in-memory port, so every write can be
    // counted.
    CNodeMapRef map;
    map._LoadXMLFromString(GenICamFile(R"(
<Category Name="Root"><pFeature>A</pFeature><pFeature>B</pFeature><pFeature>C</pFeature>
  <pFeature>Mode</pFeature><pFeature>Label</pFeature></Category>
<IntReg Name="A"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess></IntReg>
<IntReg Name="B"><Address>4</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess></IntReg>
<IntReg Name="C"><Address>8</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess></IntReg>
<Enumeration Name="Mode"><EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="On"><Value>1</Value></EnumEntry><pValue>ModeReg</pValue></Enumeration>
<IntReg Name="ModeReg"><Address>12</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess></IntReg>
<StringReg Name="Label"><Address>16</Address><Length>8</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable></StringReg>)"));
    // A 64-byte port: A, B and C start at 1, 2 and 3 at offsets 0, 4 and 8. ModeReg at 12 and
    // Label's 8 bytes at 16 stay zero, which makes Mode read Off.
    MemoryPort port(64);
    port.Put32(0, 1);
    port.Put32(4, 2);
    port.Put32(8, 3);
    ASSERT_TRUE(map._Connect(&port));

    GenICamRepository repository;
    ASSERT_EQ(repository.FillFromNodeMap(map), KvCode::OK);
    // The values come straight back unchanged, so the apply must write nothing.
    ASSERT_EQ(repository.ApplyToNodeMap(map), KvCode::OK);
    EXPECT_EQ(port.m_nWrites, 0) << "nothing differs";

    // Only B differs, so there is exactly one write, and A and C keep 1 and 3.
    ASSERT_EQ(repository.SetParameter("B", int64_t{20}), KvCode::OK);
    ASSERT_EQ(repository.ApplyToNodeMap(map), KvCode::OK);
    EXPECT_EQ(port.m_nWrites, 1);
    EXPECT_EQ(port.Get32(0), 1u);
    EXPECT_EQ(port.Get32(4), 20u);
    EXPECT_EQ(port.Get32(8), 3u);

    // Mode and Label now differ as well. That makes two more writes, three in all, and ModeReg
    // becomes 1, the value of On.
    ASSERT_EQ(repository.SetParameter("Mode", "On"), KvCode::OK);
    ASSERT_EQ(repository.SetParameter("Label", "cam"), KvCode::OK);
    ASSERT_EQ(repository.ApplyToNodeMap(map), KvCode::OK);
    EXPECT_EQ(port.m_nWrites, 3);
    EXPECT_EQ(port.Get32(12), 1u);
}

TEST(KvGigEVisionPersistence, EnumerationsComeBackByNameWhenTheirCodesChange) {
    GigEVisionTestCamera camera("127.0.0.179");
    TempFolder folder;
    KvXMLDocument doc;
    ASSERT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
    {
        KvGigEVisionDevice device;
        ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
        // The format is saved as Mono16, and the first device is released when the block ends.
        CEnumerationPtr(MapOf(device)._GetNode("PixelFormat"))->FromString("Mono16");
        ASSERT_EQ(device.SaveToXML(doc), KvCode::OK);
    }
    // A newer file of the same camera gives Mono16 and BayerRG8 each other's codes.
    std::string xml = SimXmlWith("<Value>0x01100007</Value>", "<Value>0x0000AAAA</Value>");
    // Each replaced text is 25 characters long, as "<Value>0x01100007</Value>" is. Together with
    // the placeholder value, these two steps complete the swap of the two codes.
    xml.replace(xml.find("<Value>0x01080009</Value>"), 25, "<Value>0x01100007</Value>");
    xml.replace(xml.find("<Value>0x0000AAAA</Value>"), 25, "<Value>0x01080009</Value>");
    KvGigEVisionDevice device;
    // The device is connected and disconnected once with its default source before the source is
    // changed.
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK);
    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    // Connected through the newer file, the saved configuration is loaded.
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, KvString("File:" + folder.File("new.xml", xml))),
              KvCode::OK);
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    // The enumeration is restored by its name, Mono16, even though the newer file gives that name
    // a different code.
    ASSERT_EQ(device.LoadFromXML(doc), KvCode::OK) << device.GetInfoString().str();
    EXPECT_TRUE(TextParam(device, P::XML_SOURCE).str().starts_with("Local:"))
        << "the saved source is kept for the next connection";
    EXPECT_EQ(CEnumerationPtr(MapOf(device)._GetNode("PixelFormat"))->ToString(), "Mono16");
    uint32_t raw = 0;
    // Reading the register directly, without the node map, shows which code actually reached the
    // camera.
    ASSERT_EQ(device.GetDevice().ReadRegister(0x10010, &raw), KvCode::OK);
    EXPECT_EQ(raw, 0x01080009u) << "the newer file's code for Mono16 went to the camera";
}
