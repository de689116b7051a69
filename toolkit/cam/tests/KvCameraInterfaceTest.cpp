/*
 * Tests the camera object base and its limits record with no device behind it: the parameter
 * table's order, types and read-only flags, the pixel type list, the codes and info texts the grab
 * family returns while nothing is connected, dialogs handed to named handlers, committing the
 * frame format to the grabber, and buffer setup and colour filter driven by the parameters. Each
 * test builds a KvGrabber and a PlainCamera on it, then judges every call by its return code and,
 * where it matters, by GetInfoString.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KvCameraLink.h"
#include "KvDialogHook.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"

using namespace KvCameraParam;

namespace {

// A camera as a module writes one: the base with a limits record it owns.
class PlainCamera : public KvCameraLink {
public:
    // The base gets the address of m_Limits, a member that is constructed only after the base; the
    // address itself stays valid for the whole life of the object.
    explicit PlainCamera(KvGrabber* grabber) : KvCameraLink(grabber, &m_Limits) {}
    using KvCameraInterface::SetReadOnlyParameter;

    KvCameraLimits m_Limits;
};

}  // namespace

// Every base parameter can be found by its display name, and the index found is the parameter's
// own identifier.
TEST(KvCameraInterface, BaseParametersComeFirstWithIndexEqualToIdentifier) {
    KvGrabber grabber;
    PlainCamera camera(&grabber);
    // The count equals COUNT, so a plain camera adds no parameters of its own to the base table.
    ASSERT_EQ(camera.GetParameterCount(), COUNT);

    struct Row {
        uint32_t id;
        const char* name;
        uint32_t type;
        bool readOnly;
    };
    // Rows sampled across the table so that every value type (INT64, DOUBLE, TEXT, BOOL, UINT32)
    // and both read-only states are covered.
    const Row rows[] = {
        {WIDTH, "Width", KvParameterType::INT64, false},
        {OFFSET_Y, "Vertical Offset", KvParameterType::INT64, false},
        {PIXEL_TYPE, "Pixel Type", KvParameterType::INT64, false},
        {TAPS, "Taps", KvParameterType::INT64, false},
        {FRAME_RATE, "Frame Rate", KvParameterType::DOUBLE, false},
        {CAMERA_NAME, "Camera Name", KvParameterType::TEXT, true},
        {SERIAL_NUMBER, "Serial Number", KvParameterType::TEXT, true},
        {SERIAL_CONSOLE, "Serial Console", KvParameterType::BOOL, false},
        {CONVERSION_FLAGS, "Conversion Flags", KvParameterType::INT64, true},
        {RED_GAIN, "Red Gain", KvParameterType::DOUBLE, false},
        {BLUE_OFFSET, "Blue Offset", KvParameterType::UINT32, false},
    };
    for (const Row& row : rows) {
        // Starts at 99 so that a GetIndex that answers OK without writing the index fails the
        // comparison.
        uint32_t index = 99;
        ASSERT_EQ(camera.GetIndex(KvString(row.name), index), KvCode::OK) << row.name;
        EXPECT_EQ(index, row.id) << row.name;
        EXPECT_EQ(camera.GetParameterType(row.id), row.type) << row.name;
        uint32_t attributes = 0;
        // The call's result is not checked; attributes starts at 0, so a failed call reads as
        // writable and fails the read-only rows.
        camera.GetAttributes(row.id, attributes);
        EXPECT_EQ((attributes & KV_ATTRIBUTE_READ_ONLY) != 0, row.readOnly) << row.name;
    }

    // Defaults of a fresh camera: pixel type 0x10001, one tap and a green gain of 1.0.
    int64_t pixelType = 0, taps = 0;
    double gain = 0;
    camera.GetParameter(PIXEL_TYPE, pixelType);
    camera.GetParameter(TAPS, taps);
    camera.GetParameter(GREEN_GAIN, gain);
    EXPECT_EQ(pixelType, 0x10001);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(gain, 1.0);

    // The read-only ones refuse the program but not the module.
    EXPECT_EQ(camera.SetParameter(CAMERA_NAME, "VKR-Q1"), KvCode::READ_ONLY);
    // The module's path, opened to the test by the using declaration in PlainCamera.
    EXPECT_EQ(camera.SetReadOnlyParameter(CAMERA_NAME, KvString("VKR-Q1")), KvCode::OK);
    KvString name;
    camera.GetParameter(CAMERA_NAME, name);
    EXPECT_EQ(name, "VKR-Q1");
    // A write through the module's path does not clear the read-only attribute.
    EXPECT_EQ(camera.SetParameter(CAMERA_NAME, "VKR-Q2"), KvCode::READ_ONLY) << "still read-only";
    // A writable parameter still checks its value: nine taps is refused.
    EXPECT_EQ(camera.SetParameter(TAPS, int64_t{9}), KvCode::INVALID_ARGUMENT);
}

// Pixel type names are unique; an empty name, pixel type 0 or zero taps is refused; lookup goes by
// the pair of type and taps.
TEST(KvCameraLimits, PixelTypeListRefusesDuplicateNamesAndFindsByTypeAndTaps) {
    KvCameraLimits limits;
    ASSERT_EQ(limits.AddPixelTypeInfo("Grayscale 8, 1 tap", 0x10001, 1), KvCode::OK);
    ASSERT_EQ(limits.AddPixelTypeInfo("Grayscale 8, 2 taps", 0x10001, 2), KvCode::OK);
    // The name alone decides: a different type and tap count under a taken name is still refused.
    EXPECT_EQ(limits.AddPixelTypeInfo("Grayscale 8, 2 taps", 0x410002, 2),
              KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(limits.AddPixelTypeInfo("", 0x10001, 1), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(limits.AddPixelTypeInfo("zero", 0, 1), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(limits.AddPixelTypeInfo("no taps", 0x10001, 0), KvCode::INVALID_ARGUMENT);
    // Only the first two additions were kept.
    EXPECT_EQ(limits.GetPixelTypeCount(), 2u);

    const KvPixelTypeInfo* two = limits.FindPixelType(0x10001, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->m_sName, "Grayscale 8, 2 taps");
    // No entry has three taps for this type, so the lookup gives nullptr rather than a near match.
    EXPECT_EQ(limits.FindPixelType(0x10001, 3), nullptr);
    // Index 2 lies past the two entries, so the answer is nullptr.
    EXPECT_EQ(limits.GetPixelTypeInfo(2), nullptr);

    // Clearing empties both the count and the lookup by type and taps.
    limits.ClearPixelTypes();
    EXPECT_EQ(limits.GetPixelTypeCount(), 0u);
    EXPECT_EQ(limits.FindPixelType(0x10001, 1), nullptr);
}

// Grab and AbortGrab answer WRONG_STATE, the start and stop calls NOT_CONNECTED, each with its own
// info text; ResetCamera is refused as unsupported whether connected or not.
TEST(KvCameraInterface, GrabFamilyNeedsAConnectedDevice) {
    KvGrabber grabber;
    PlainCamera camera(&grabber);
    KvImageBuffer buffer(16, 16, 0x10001);
    struct Call {
        std::function<KvResult()> m_fCall;
        KvResult m_nCode;
        const char* m_pText;
    };
    const Call calls[] = {
        {[&] { return camera.Grab(0, &buffer); }, KvCode::WRONG_STATE, "Device is not connected!"},
        {[&] { return camera.AbortGrab(0); }, KvCode::WRONG_STATE, "Device is not connected!"},
        {[&] { return camera.StartGrabbing(0, &buffer); }, KvCode::NOT_CONNECTED,
         "Device is not connected to device"},
        {[&] { return camera.StopGrabbing(0); }, KvCode::NOT_CONNECTED,
         "Device is not connected to device"},
        {[&] { return camera.Trigger(0); }, KvCode::NOT_CONNECTED,
         "Device is not connected to device"},
        {[&] { return camera.StartRecording(0, ""); }, KvCode::NOT_CONNECTED,
         "Device is not connected to device"},
        {[&] { return camera.StopRecording(0); }, KvCode::NOT_CONNECTED,
         "Device is not connected to device"},
        {[&] { return camera.StartContinuous(0); }, KvCode::NOT_CONNECTED,
         "Device is not connected"},
        {[&] { return camera.StopContinuous(0); }, KvCode::NOT_CONNECTED,
         "Device is not connected"},
        {[&] { return camera.ResetCamera(); }, KvCode::NOT_SUPPORTED,
         "ResetCamera is not supported by this camera"},
    };
    for (const Call& call : calls) {
        // Cleared before each call so the info string compared belongs to that call alone.
        camera.ClearErrorInfo();
        EXPECT_EQ(call.m_fCall(), call.m_nCode) << call.m_pText;
        EXPECT_EQ(camera.GetInfoString(), KvString(call.m_pText));
    }
    // The refused starts leave no grabbing or recording state behind.
    EXPECT_FALSE(camera.IsGrabbing(0));
    EXPECT_FALSE(camera.IsRecording(0));
}

// Each of ShowDialog, AddPropertyPage and OnApply goes to the handler registered under its own
// dialog name.
TEST(KvCameraInterface, DialogsAreAskedForByTheirNames) {
    KvGrabber grabber;
    PlainCamera camera(&grabber);
    // Nobody provides them: each call says so without blocking.
    EXPECT_EQ(camera.ShowDialog(nullptr), KvCode::NOT_SUPPORTED);
    // The refusal's text is KV_NO_INTERFACE_TEXT.
    EXPECT_EQ(camera.GetInfoString(), KV_NO_INTERFACE_TEXT);
    EXPECT_EQ(camera.AddPropertyPage(nullptr), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(camera.OnApply(nullptr), KvCode::NOT_SUPPORTED);

    // Each name reaches its own handler with the camera and the window, sheet
    // or page; their answers come back unchanged.
    std::vector<std::string> asked;
    // Makes one handler per answer: the answer is captured by value so each handler returns its
    // own code, while the log and the camera are captured by reference; the parent pointer is read
    // as an int so the log shows which object arrived.
    auto handler = [&](KvResult answer) {
        return [&asked, &camera, answer](const KvDialogRequest& request) {
            EXPECT_EQ(request.m_pObject, &camera);
            asked.push_back(request.m_sDialog.str() + " " +
                            std::to_string(*static_cast<int*>(request.m_pParent)));
            return answer;
        };
    };
    // Three different answers, so a request sent to the wrong handler shows up in the returned
    // code.
    KvDialogHandlerScope sheet(KV_DIALOG_CAMERA_SHEET, handler(KvCode::ABORTED));
    KvDialogHandlerScope pages(KV_DIALOG_CAMERA_PAGES, handler(KvCode::OK));
    KvDialogHandlerScope apply(KV_DIALOG_CAMERA_APPLY, handler(KvCode::REFUSED));
    // Distinct values 1, 2 and 3 show which argument reached which handler.
    int window = 1, sheetObject = 2, page = 3;
    EXPECT_EQ(camera.ShowDialog(&window), KvCode::ABORTED);
    EXPECT_EQ(camera.AddPropertyPage(&sheetObject), KvCode::OK);
    EXPECT_EQ(camera.OnApply(&page), KvCode::REFUSED);
    // Requests are named after the calling method, as "KvCameraInterface::" plus its name, in the
    // order called.
    EXPECT_EQ(asked, (std::vector<std::string>{"KvCameraInterface::ShowDialog 1",
                                               "KvCameraInterface::AddPropertyPage 2",
                                               "KvCameraInterface::OnApply 3"}));
}

// UpdateToCamera(false) joins the camera's pixel type and taps with the grabber's own PACKED
// setting into the grabber's committed format.
TEST(KvCameraInterface, UpdateToCameraCommitsTheFrameFormatToTheGrabber) {
    KvGrabber grabber;
    PlainCamera camera(&grabber);
    ASSERT_EQ(camera.SetParameter(PIXEL_TYPE, int64_t{0x410002}), KvCode::OK);
    ASSERT_EQ(camera.SetParameter(TAPS, int64_t{2}), KvCode::OK);
    // PACKED is set on the grabber, not on the camera; the commit still carries it.
    ASSERT_EQ(grabber.SetParameter(KvGrabberParam::PACKED, true), KvCode::OK);
    ASSERT_EQ(camera.UpdateToCamera(false), KvCode::OK) << camera.GetInfoString().str();

    KvGrabberFormat format = grabber.GetCommittedFormat();
    EXPECT_EQ(format.m_nPixelType, 0x410002u);
    EXPECT_EQ(format.m_nTaps, 2u);
    EXPECT_TRUE(format.m_bPacked);
    // One commit so far; the refused commit below must not replace this format.
    EXPECT_EQ(format.m_nCommitCount, 1u);

    // A format the toolkit cannot receive is refused and the old one stays.
    ASSERT_EQ(camera.SetParameter(PIXEL_TYPE, int64_t{0x7777}), KvCode::OK);
    // SetParameter accepts 0x7777; only the commit checks whether the pixel type can be received.
    EXPECT_EQ(camera.UpdateToCamera(false), KvCode::INVALID_ARGUMENT);
    EXPECT_TRUE(camera.GetInfoString().Contains("pixel type"));
    EXPECT_EQ(grabber.GetCommittedFormat().m_nPixelType, 0x410002u);

    // With no grabber there is nothing to commit to: the answer is WRONG_STATE and there is no
    // device.
    PlainCamera orphan(nullptr);
    EXPECT_EQ(orphan.UpdateToCamera(false), KvCode::WRONG_STATE);
    EXPECT_EQ(orphan.GetDevice(), nullptr);
}

// SetupBuffer reshapes a buffer made as 1 by 1 with another pixel type to the camera's WIDTH,
// HEIGHT and PIXEL_TYPE.
TEST(KvCameraInterface, SetupBufferAndColourFilterFollowTheParameters) {
    KvGrabber grabber;
    PlainCamera camera(&grabber);
    camera.SetParameter(WIDTH, int64_t{64});
    camera.SetParameter(HEIGHT, int64_t{48});
    camera.SetParameter(PIXEL_TYPE, int64_t{0x20010});
    KvImageBuffer buffer(1, 1, 0x10001);
    ASSERT_EQ(camera.SetupBuffer(&buffer), KvCode::OK);
    EXPECT_EQ(buffer.GetWidth(), 64u);
    EXPECT_EQ(buffer.GetHeight(), 48u);
    EXPECT_EQ(buffer.GetPixelType(), 0x20010u);
    // A zero width is refused and leaves the buffer as set up before.
    camera.SetParameter(WIDTH, int64_t{0});
    EXPECT_EQ(camera.SetupBuffer(&buffer), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(buffer.GetWidth(), 64u) << "the old format stays";
    EXPECT_EQ(camera.SetupBuffer(nullptr), KvCode::INVALID_ARGUMENT);

    // The RGB filter follows the gain and offset parameters; the unset green gain keeps its
    // default of 1.0, and a zero gain is refused.
    camera.SetParameter(RED_GAIN, 1.5);
    camera.SetParameter(BLUE_OFFSET, uint32_t{300});
    const KvRGBFilter* filter = camera.GetRGBFilter();
    EXPECT_EQ(filter->GetGain(KvRGBFilter::RED), 1.5);
    EXPECT_EQ(filter->GetGain(KvRGBFilter::GREEN), 1.0);
    EXPECT_EQ(filter->GetOffset(KvRGBFilter::BLUE), 300u);
    EXPECT_EQ(camera.SetParameter(RED_GAIN, 0.0), KvCode::INVALID_ARGUMENT);
}
