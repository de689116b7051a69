// Connecting to the simulated camera: where the XML comes from, the nodes the
// device needs, and what a failed connection leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "GigEVisionTestCamera.h"
#include "KvDevice.h"
#include "KvDialogHook.h"
#include "KvLocations.h"
#include "KvMessageBox.h"
#include "KvThread.h"

namespace P = KvGigEVisionParam;
using namespace GenApi;

namespace {

// Looks up Width in the device's node map after connecting. Callers check IsValid on the result.
CIntegerPtr WidthOf(KvGigEVisionDevice& device) {
    CNodeMapRef* map = nullptr;
    EXPECT_EQ(device.GetNodeMap(&map), KvCode::OK);
    return map->_GetNode("Width");
}

// PixelFormat as a plain register instead of an enumeration.
std::string PixelFormatAsInteger() {
    // The enumeration is renamed first, which frees the name PixelFormat for the integer register
    // renamed next. As a result the only node called PixelFormat is of the wrong kind.
    std::string xml = SimXmlWith("<Enumeration Name=\"PixelFormat\"", "<Enumeration Name=\"PF\"");
    const std::string reg = "<IntReg Name=\"PixelFormatReg\"";
    xml.replace(xml.find(reg), reg.size(), "<IntReg Name=\"PixelFormat\"");
    return xml;
}

}  // namespace

// Runs once with the camera's XML served plain and once zipped. Packet resend is switched off so
// that the device must fix IGNORE_MISSING_PACKETS.
TEST(KvGigEVisionConnect, EmptySourceTakesTheFirstUrlAndBindsTheNodes) {
    for (SimXmlVariant variant : {SimXmlVariant::PLAIN, SimXmlVariant::ZIP}) {
        SimGigEOptions options;
        options.m_eXml = variant;
        options.m_bPacketResend = false;
        GigEVisionTestCamera camera("127.0.0.160", options);
        KvGigEVisionDevice device;
        ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
        // With no source set, the XML comes from the camera's first URL, which reports location
        // "local".
        EXPECT_EQ(TextParam(device, P::XML_LOCATION), "local");
        EXPECT_EQ(TextParam(device, P::XML_EXTENSION),
                  variant == SimXmlVariant::ZIP ? "zip" : "xml");
        EXPECT_EQ(device.SetParameter(P::XML_SOURCE, "File:/x.xml"), KvCode::READ_ONLY)
            << "the source is fixed while connected";
        // A camera without packet resend: missing packets can only be ignored.
        EXPECT_EQ(IntParam(device, P::IGNORE_MISSING_PACKETS), 1);
        // While connected, the forced value also cannot be changed.
        EXPECT_EQ(device.SetParameter(P::IGNORE_MISSING_PACKETS, false), KvCode::READ_ONLY);

        CIntegerPtr width = WidthOf(device);
        ASSERT_TRUE(width.IsValid());
        width->SetValue(320);
        uint32_t raw = 0;
        // Reads the raw register behind Width in the simulated camera, bypassing the node map, to
        // prove the value reached the camera.
        ASSERT_EQ(device.GetDevice().ReadRegister(0x10000, &raw), KvCode::OK);
        EXPECT_EQ(raw, 320u) << "the node map writes the camera's register";

        // These are the type codes as the test pins them. A node that does not exist gets the same
        // 14 as the command AcquisitionStart.
        EXPECT_EQ(device.GetNodeType("Width"), 1u);
        EXPECT_EQ(device.GetNodeType("ExposureTime"), 2u);
        EXPECT_EQ(device.GetNodeType("DeviceVendorName"), 0u);
        EXPECT_EQ(device.GetNodeType("PixelFormat"), 4u);
        EXPECT_EQ(device.GetNodeType("AcquisitionStart"), 14u);
        EXPECT_EQ(device.GetNodeType("NoSuchNode"), 14u);

        ASSERT_EQ(device.Disconnect(), KvCode::OK);
        EXPECT_FALSE(device.GetDevice().IsConnected());
        // Disconnecting lifts the read-only state that connecting put on the source.
        EXPECT_EQ(device.SetParameter(P::XML_SOURCE, ""), KvCode::OK) << "writable again";
    }
}

TEST(KvGigEVisionConnect, SecondUrlIsUsedWhenTheFirstFails) {
    SimGigEOptions options;
    // The first URL points at device memory the camera cannot serve, so only the second URL can
    // supply the file.
    options.m_sFirstUrlOverride = "Local:missing.xml;7FFF0000;1000";
    {
        GigEVisionTestCamera camera("127.0.0.161", options);
        KvGigEVisionDevice device;
        // The block ends here so that this camera is gone before the next one takes the same
        // address.
        ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
        EXPECT_EQ(TextParam(device, P::XML_FILENAME), "KvSimGigE.zip");
        EXPECT_TRUE(TextParam(device, P::XML_SOURCE).str().starts_with("Local:KvSimGigE.zip;"));
    }
    // Neither URL gives a file: the connection is given up.
    options.m_sSecondUrlOverride = "Local:missing.zip;7FFF0000;1000";
    GigEVisionTestCamera camera("127.0.0.161", options);
    KvGigEVisionDevice device;
    EXPECT_EQ(device.Connect(camera.m_Config, 0), KvCode::ABORTED);
    std::string message;
    EXPECT_EQ(ErrorCode(device, &message), KvCode::ABORTED);
    EXPECT_EQ(message, "Unable to retrieve XML file");
    EXPECT_FALSE(device.GetDevice().IsConnected());
}

TEST(KvGigEVisionConnect, FailuresNameTheirCauseAndLeaveTheDeviceDisconnected) {
    GigEVisionTestCamera camera("127.0.0.162");
    TempFolder folder;
    struct Row {
        const char* m_pWhat;
        std::string m_sSource;
        KvResult m_nCode;
        const char* m_pMessage;
    };
    // Each row gives a source, the code Connect must return and the exact message the device must
    // report.
    const Row rows[] = {
        {"two fields", "Local:cam.zip;400", 18, "Unknown URL type"},
        {"bad address", "Local:cam.xml;XYZ;100", 18, "URL is not valid!"},
        {"unreadable memory", "Local:cam.xml;7FFF0000;100", 18, "Could not read XML from device!"},
        {"missing file", "File:" + folder.Path("none.xml"), 18, "Could not open XML file!"},
        {"repository without model", "Repository:Quenlo", 18, "Unknown URL type"},
        {"repository file missing", "Repository:Quenlo;no_such_model", 17,
         "Could not parse XML file!"},
        {"not GenICam", "File:" + folder.File("plain.xml", "<a/>"), 17,
         "Could not parse XML file!"},
        {"zip that is not", "File:" + folder.File("broken.zip", "PK\x03\x04 short"), 17,
         "Could not uncompress ZIP file!"},
        {"zlib that is not", "File:" + folder.File("broken2.zip", "plain text"), 17,
         "Could not uncompress XML data!"},
        {"no Width", "File:" + folder.File("w.xml", SimXmlWith("Name=\"Width\"", "Name=\"W\"")), 25,
         "Device does not have \"Width\" node!"},
        {"no AcquisitionMode",
         "File:" + folder.File("m.xml", SimXmlWith("Name=\"AcquisitionMode\"", "Name=\"M\"")), 25,
         "Device does not have \"AcquisitionMode\" node!"},
        {"PixelFormat of another kind", "File:" + folder.File("p.xml", PixelFormatAsInteger()), 25,
         "Device does not have \"PixelFormat\" node!"},
    };
    // Each row uses a fresh device, so no earlier failure carries over.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_pWhat);
        KvGigEVisionDevice device;
        // A malformed source is accepted when set and only rejected at Connect.
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, KvString(row.m_sSource)), KvCode::OK);
        std::string message;
        EXPECT_EQ(device.Connect(camera.m_Config, 0), row.m_nCode);
        EXPECT_EQ(ErrorCode(device, &message), row.m_nCode);
        EXPECT_EQ(message, row.m_pMessage);
        EXPECT_FALSE(device.GetDevice().IsConnected());
        // A failed connection must leave the source writable, as it was before Connect.
        EXPECT_EQ(device.SetParameter(P::XML_SOURCE, "x"), KvCode::OK) << "still writable";
    }
}

TEST(KvGigEVisionConnect, OptionalNodesMayBeMissingAndModeNamesLoseTheirPrefix) {
    GigEVisionTestCamera camera("127.0.0.163");
    TempFolder folder;
    std::string xml = SimXmlWith("Name=\"AcquisitionFrameCount\"", "Name=\"FrameCountX\"");
    // A length of 21 covers Name="TLParamsLocked" exactly: 6 for Name=", 14 for the name and 1 for
    // the closing quote.
    xml.replace(xml.find("Name=\"TLParamsLocked\""), 21, "Name=\"LockedX\"");
    // A length of 29 covers <EnumEntry Name="SingleFrame" exactly, so the entry is renamed with
    // the long prefix and the rest of the tag is kept.
    xml.replace(xml.find("<EnumEntry Name=\"SingleFrame\""), 29,
                "<EnumEntry Name=\"EnumEntry_AcquisitionMode_SingleFrame\"");
    KvGigEVisionDevice device;
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, KvString("File:" + folder.File("o.xml", xml))),
              KvCode::OK);
    // The connect succeeds even though AcquisitionFrameCount and TLParamsLocked have been renamed
    // away.
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    // The renamed node is now missing, which gives the missing-node code seen earlier.
    EXPECT_EQ(device.GetNodeType("AcquisitionFrameCount"), 14u);
    int64_t value = -1;
    // Entry nodes are named EnumEntry_AcquisitionMode_<entry>; only the first
    // occurrence of that prefix is taken away.
    EXPECT_EQ(device.GetAcquisitionModeValue("EnumEntry_AcquisitionMode_SingleFrame", value),
              KvCode::OK);
    // The prefixed entry resolves like a plain SingleFrame, which has the value 1 in the simulated
    // camera's XML.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(device.GetAcquisitionModeValue("Continuous", value), KvCode::OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(device.GetAcquisitionModeValue("MultiFrame", value), KvCode::OK);
    EXPECT_EQ(value, 2);
    // SingleFrameRecording only starts with an entry name, and it is refused, so the lookup
    // matches whole names.
    EXPECT_EQ(device.GetAcquisitionModeValue("SingleFrameRecording", value),
              KvCode::INVALID_ARGUMENT);
    std::string message;
    ErrorCode(device, &message);
    EXPECT_EQ(message,
              "The acquisition mode \"SingleFrameRecording\" is not supported by the device!");
}

// Covers three cases of an interactive source: no handler registered, a handler that cancels, and
// a handler that picks a file.
TEST(KvGigEVisionConnect, InteractiveSourceAsksTheProgramsDialog) {
    GigEVisionTestCamera camera("127.0.0.164");
    TempFolder folder;
    const std::string file = folder.File("chosen.xml", SimGenICamXml());
    std::string message;
    {
        KvGigEVisionDevice device;
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "interactive"), KvCode::OK);
        // With no handler registered for the XML dialog, the hook reports NOT_SUPPORTED, and
        // Connect passes it on.
        EXPECT_EQ(device.Connect(camera.m_Config, 0), KvCode::NOT_SUPPORTED);
        EXPECT_EQ(ErrorCode(device, &message), KvCode::NOT_SUPPORTED);
        EXPECT_EQ(message, "No interface available");
        EXPECT_FALSE(device.GetDevice().IsConnected());
    }
    {
        // The handler is registered only for the lifetime of this scope object.
        KvDialogHandlerScope cancel(KV_DIALOG_GENICAM_XML,
                                    [](const KvDialogRequest&) { return KvCode::ABORTED; });
        KvGigEVisionDevice device;
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "interactive"), KvCode::OK);
        EXPECT_EQ(device.Connect(camera.m_Config, 0), KvCode::ABORTED);
        EXPECT_EQ(ErrorCode(device, &message), KvCode::ABORTED);
        EXPECT_EQ(message, "Aborted by user!");
        EXPECT_FALSE(device.GetDevice().IsConnected());
    }
    {
        // The dialog sets the chosen source on the device and ends with OK.
        KvString asked;
        KvDialogHandlerScope choose(KV_DIALOG_GENICAM_XML, [&](const KvDialogRequest& request) {
            asked = request.m_sDialog;
            // m_pObject is the device that asked, so the handler can set the source it chose.
            static_cast<KvGigEVisionDevice*>(request.m_pObject)
                ->SetParameter(P::XML_SOURCE, KvString("File:" + file));
            return KvCode::OK;
        });
        KvGigEVisionDevice device;
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "interactive"), KvCode::OK);
        ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
        EXPECT_EQ(asked, "GenICamXMLDlg");
        EXPECT_EQ(TextParam(device, P::XML_LOCATION), "file");

        // The configuration sheet goes through the same hook under its own name.
        EXPECT_EQ(device.ShowDialog(nullptr), KvCode::NOT_SUPPORTED);
        EXPECT_EQ(device.GetInfoString(), KV_NO_INTERFACE_TEXT);
        KvDialogHandlerScope sheet(KV_DIALOG_GIGE_SHEET, [&](const KvDialogRequest& request) {
            asked = request.m_sDialog + " " + request.m_sTitle;
            return KvCode::OK;
        });
        EXPECT_EQ(device.ShowDialog(nullptr), KvCode::OK);
        // The title has no multicast suffix because ShowDialog adds one only when the toolkit
        // device's CONTROL parameter is 0.
        EXPECT_EQ(asked, "GigEVisionSheet Configuration");
    }
}

TEST(KvGigEVisionConnect, LocalFileOfTenBytesReadsTwelveAndKeepsTen) {
    GigEVisionTestCamera camera("127.0.0.165");
    KvGigEVisionDevice device;
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    // The first connect and disconnect only bring the device object to a state where
    // SaveGenICamXML can be called.
    ASSERT_EQ(device.Disconnect(), KvCode::OK);
    // The XML's first bytes, as a file of 10 bytes in device memory.
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "Local:head.bin;100000;A"), KvCode::OK);
    // Only the toolkit device is connected, so the device object's source stays as set and
    // SaveGenICamXML reads through it.
    ASSERT_EQ(device.GetDevice().Connect(camera.m_Config, 0), KvCode::OK);
    TempFolder folder;
    const std::string path = folder.Path("head.bin");
    ASSERT_EQ(device.SaveGenICamXML(path), KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(ReadFile(path), std::string(SimGenICamXml().substr(0, 10)));
    // The device was asked for the size rounded up to whole words.
    const auto reads = camera.m_Device.MemoryReads();
    ASSERT_FALSE(reads.empty());
    // The 10 bytes are rounded up to the next multiple of four, giving a 12-byte request. The
    // extra two bytes are dropped from the saved file.
    EXPECT_EQ(reads.back(), (std::pair<uint32_t, uint32_t>{0x100000, 12}));

    // The whole file, as the device serves it (packed).
    ASSERT_EQ(
        device.SetParameter(P::XML_SOURCE, "Local:KvSimGigE.xml;100000;" +
                                               KvString::Format("%zx", SimGenICamXml().size())),
        KvCode::OK);
    ASSERT_EQ(device.SaveGenICamXML(path), KvCode::OK);
    EXPECT_EQ(ReadFile(path), std::string(SimGenICamXml()));

    std::string message;
    // Saving to a path that cannot be opened reports WRONG_STATE instead of a file error code.
    EXPECT_EQ(device.SaveGenICamXML(folder.Path("no/such/folder/x.xml")), KvCode::WRONG_STATE);
    EXPECT_EQ(ErrorCode(device, &message), KvCode::WRONG_STATE);
    EXPECT_EQ(message, "Unable to open file for writing");
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "Repository:Quenlo;gige_vision"), KvCode::OK);
    // The device cannot retrieve the XML named by this repository URL, so the save fails before
    // any file is written.
    EXPECT_EQ(device.SaveGenICamXML(path), KvCode::WRONG_STATE);
    EXPECT_EQ(ErrorCode(device, &message), KvCode::WRONG_STATE);
    EXPECT_EQ(message, "Unable to retrieve GenICam XML file described the by current URL");
}

TEST(KvGigEVisionConnect, RepositorySourceLoadsBelowGenICamRoot) {
    GigEVisionTestCamera camera("127.0.0.166");
    ASSERT_TRUE(KvGigEVisionDevice::IsAvailable());
    const char* root = std::getenv("GENICAM_ROOT");
    ASSERT_NE(root, nullptr);
    // The repository belongs to the installation; the test puts one model in
    // and takes it out again.
    const std::filesystem::path folder = std::filesystem::path(root) / "xml/GenApi/KvTestVendor";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "kvsim.xml") << SimGenICamXml();
    KvGigEVisionDevice device;
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "Repository:KvTestVendor;kvsim"), KvCode::OK);
    const KvResult r = device.Connect(camera.m_Config, 0);
    // The file is removed before the result is asserted, so a failed connect does not leave it in
    // the installation.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(r, KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(device.GetNodeType("Height"), 1u);
}

TEST(KvGigEVisionConnect, CacheVariablePointsAtTheToolkitsCacheOnlyWhileLoading) {
    GigEVisionTestCamera camera("127.0.0.167");
    KvString binaries;
    ASSERT_EQ(TessaryBinariesLocation(binaries), KvCode::OK);
    const std::filesystem::path cache =
        std::filesystem::path(binaries.str()) / "GenICam/xml/GenApi/Quenlo/Cache";
    // The cache folder is removed first, so the check at the end proves the load created it.
    std::filesystem::remove_all(cache);
    ::setenv("GENICAM_CACHE", "/somewhere/else", 1);
    KvGigEVisionDevice device;
    const KvResult r = device.Connect(camera.m_Config, 0);
    const char* after = std::getenv("GENICAM_CACHE");
    const std::string value = after ? after : "(unset)";
    ::unsetenv("GENICAM_CACHE");
    ASSERT_EQ(r, KvCode::OK) << device.GetInfoString().str();
    EXPECT_EQ(value, "/somewhere/else") << "put back after the load";
    EXPECT_TRUE(std::filesystem::is_directory(cache)) << "created for the load";
}

TEST(KvGigEVisionConnect, NoCameraGivesTheToolkitDevicesOwnError) {
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, "[127.0.0.168]");
    // A short timeout and a single retry keep the failed connect quick.
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{100});
    config.SetParameter(KvConfigParam::RETRY_COUNT, int64_t{1});
    KvGigEVisionDevice device;
    const KvResult r = device.Connect(config, 0);
    EXPECT_NE(r, KvCode::OK);
    KvDevice alone;
    // A bare toolkit device connected with the same configuration must return the same code and
    // the same info string.
    EXPECT_EQ(alone.Connect(config), r);
    EXPECT_EQ(device.GetInfoString(), alone.GetInfoString());
    EXPECT_FALSE(device.GetDevice().IsConnected());
}

// The toolkit device reports a reconnection (the camera restarted meanwhile)
// through its event callback: the device object writes the image format back
// to the camera. 127.0.13.9.
TEST(KvGigEVisionConnect, AReconnectionWritesTheImageFormatBack) {
    const std::string address = "127.0.13.9";
    auto camera = std::make_unique<GigEVisionTestCamera>(address);
    KvConfig config;
    config.AddDevice();
    config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
    config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{200});
    config.SetParameter(KvConfigParam::RETRY_COUNT, int64_t{1});
    // With a 200 ms heartbeat and a 1000 ms expiration, the loss of the camera is noticed within a
    // few seconds.
    config.SetParameter(KvConfigParam::HEARTBEAT_INTERVAL, int64_t{200});
    config.SetParameter(KvConfigParam::HEARTBEAT_EXPIRATION, int64_t{1000});
    KvGigEVisionDevice device;
    ASSERT_EQ(device.Connect(config, 0), KvCode::OK) << device.GetInfoString().str();

    camera.reset();  // lost; a fresh camera comes up on the same address
    // The loop polls every 20 ms for at most 1000 rounds, about 20 seconds.
    for (int i = 0; i < 1000 && device.GetDevice().IsConnected(); ++i) {
        KvThread::Sleep(20);
    }
    ASSERT_FALSE(device.GetDevice().IsConnected()) << "the heartbeat noticed the loss";
    camera = std::make_unique<GigEVisionTestCamera>(address);
    // Checks whether the fresh camera has received a write to the given feature register since it
    // started.
    const auto written = [&](uint32_t offset) {
        for (const auto& [at, value] : camera->m_Device.RegisterWrites()) {
            if (at == KvDeviceReg::FEATURES_BASE + offset) {
                return true;
            }
        }
        return false;
    };
    using F = SimCameraFeatures;
    // Bounded only so that a broken callback ends the test.
    for (int i = 0; i < 1000 && !written(F::PIXEL_FORMAT); ++i) {
        KvThread::Sleep(20);
    }
    EXPECT_TRUE(device.GetDevice().IsConnected());
    EXPECT_TRUE(written(F::WIDTH));
    EXPECT_TRUE(written(F::HEIGHT));
    EXPECT_TRUE(written(F::PIXEL_FORMAT));
    EXPECT_EQ(device.Disconnect(), KvCode::OK);
}
