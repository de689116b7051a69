// A camera whose registers answer with an error status: every operation of
// the device object that reaches the node map reports the failure as its
// result, and the program goes on.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "GigEVisionTestCamera.h"
#include "KvChannel.h"
#include "KvDevice.h"
#include "KvDeviceRegisters.h"
#include "KvImageBuffer.h"
#include "KvPixelType.h"
#include "KvXMLDocument.h"
#include "SimCameraFeatures.h"

namespace P = KvGigEVisionParam;

namespace {

constexpr uint32_t RECORDED_FRAME_COUNT =
    KvDeviceReg::FEATURES_BASE + SimCameraFeatures::RECORDED_FRAME_COUNT;

// A device connected to the simulated camera and a configuration saved from
// it; then the camera answers every feature register with an error status.
struct RefusingCamera {
    explicit RefusingCamera(const std::string& address) : m_Camera(address) {
        EXPECT_EQ(m_Device.Connect(m_Camera.m_Config, 0), KvCode::OK)
            << m_Device.GetInfoString().str();
        EXPECT_EQ(m_Saved.CreateDocument("Camera_Interface_Application"), KvCode::OK);
        EXPECT_EQ(m_Device.SaveToXML(m_Saved), KvCode::OK) << m_Device.GetInfoString().str();
        m_Camera.m_Device.SetFaults({{KvDeviceReg::FEATURES_BASE, KvDeviceReg::FEATURES_SIZE}});
    }

    GigEVisionTestCamera m_Camera;
    KvGigEVisionDevice m_Device;
    KvXMLDocument m_Saved;
    KvChannel m_Channel{0};
    KvImageBuffer m_Queue{640, 480, KvPixelID::GRAY8, 4};  // outlives the grabbing
};

}  // namespace

// Most cameras' files ask a register whether an acquisition mode is there;
// Connect reads the modes, so a device that refuses that register must give
// an error, not end the program.
TEST(KvGigEVisionNodeMapFailure, ConnectWhoseReadsFailGivesAnErrorAndTheProcessLives) {
    SimGigEOptions options;
    options.m_Faults = {{RECORDED_FRAME_COUNT}};
    GigEVisionTestCamera camera("127.0.0.193", options);
    TempFolder folder;
    const std::string entry = "<EnumEntry Name=\"ContinuousRecording\" NameSpace=\"Standard\">";
    const std::string xml =
        SimXmlWith(entry, entry + "<pIsImplemented>RecordedFrameCount</pIsImplemented>");
    KvGigEVisionDevice device;
    ASSERT_EQ(device.SetParameter(P::XML_SOURCE, KvString("File:" + folder.File("cam.xml", xml))),
              KvCode::OK);

    EXPECT_EQ(device.Connect(camera.m_Config, 0), KvCode::REFUSED);
    std::string message;
    EXPECT_EQ(ErrorCode(device, &message), KvCode::REFUSED);
    EXPECT_EQ(message, "Unable to perform read register at address 0x10044 with length 4");
    EXPECT_FALSE(device.GetDevice().IsConnected());
    EXPECT_EQ(device.SetParameter(P::XML_SOURCE, KvString("File:" + folder.Path("cam.xml"))),
              KvCode::OK)
        << "the source stays free to change after a failed connection";

    // Nothing was left half bound: the same object connects once the device answers.
    camera.m_Device.SetFaults({});
    ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
    int64_t recording = 0;
    EXPECT_EQ(device.GetAcquisitionModeValue("Continuous", recording), KvCode::OK);
    EXPECT_EQ(device.GetAcquisitionModeValue("ContinuousRecording", recording),
              KvCode::INVALID_ARGUMENT)
        << "no frames recorded: the camera's file says the mode is not implemented";
}

// Every operation that reaches the camera's features through the node map.
TEST(KvGigEVisionNodeMapFailure, EveryOperationReportsTheCamerasRefusal) {
    RefusingCamera f("127.0.0.194");
    const std::string readFailed = "Unable to perform read register at address 0x100";
    struct Operation {
        const char* m_pName;
        std::function<KvResult()> m_Call;
        std::string m_sMessage;  // the start of the text recorded
    };
    const std::vector<Operation> operations = {
        {"feature get",
         [&] {
             KvString value;
             return f.m_Device.GetFeature("Width", value);
         },
         "Unable to perform read register at address 0x10034 with length 4"},
        {"feature set", [&] { return f.m_Device.SetFeature("Gain", "6"); },
         "Unable to perform write register at address 0x10030 with length 4"},
        {"command", [&] { return f.m_Device.SetFeature("AcquisitionStop", ""); },
         "Unable to perform write register at address 0x10020 with length 4"},
        {"save",
         [&] {
             KvXMLDocument doc;
             EXPECT_EQ(doc.CreateDocument("Camera_Interface_Application"), KvCode::OK);
             return f.m_Device.SaveToXML(doc);
         },
         readFailed},
        {"load", [&] { return f.m_Device.LoadFromXML(f.m_Saved); }, readFailed},
        {"buffer set-up", [&] { return f.m_Device.SetupBuffer(f.m_Queue, 0); }, readFailed},
        {"single grab",
         [&] {
             std::vector<uint8_t> image(640 * 480);
             return f.m_Device.Grab(f.m_Channel, image.data(), static_cast<uint32_t>(image.size()),
                                    nullptr, nullptr, 0, nullptr);
         },
         "Could not trigger the device!"},
        {"continuous grabbing", [&] { return f.m_Device.StartGrabbing(f.m_Channel, f.m_Queue, 0); },
         "Could not trigger the device!"},
        {"trigger", [&] { return f.m_Device.Trigger(f.m_Channel, 0, 1); },
         "Could not trigger the device!"},
        {"recording", [&] { return f.m_Device.StartRecording(f.m_Channel, 0); },
         "Could not trigger the device!"},
    };
    for (const Operation& operation : operations) {
        f.m_Device.ClearErrorInfo();
        KvResult result = KvCode::OK;
        EXPECT_NO_THROW(result = operation.m_Call()) << operation.m_pName;
        EXPECT_EQ(result, KvCode::REFUSED) << operation.m_pName;
        std::string message;
        EXPECT_EQ(ErrorCode(f.m_Device, &message), KvCode::REFUSED) << operation.m_pName;
        EXPECT_TRUE(message.starts_with(operation.m_sMessage))
            << operation.m_pName << ": " << message;
    }
    EXPECT_FALSE(f.m_Device.IsGrabbing(f.m_Channel)) << "the worker went idle after its failure";
    EXPECT_EQ(f.m_Device.Disconnect(), KvCode::OK);
}
