// The acquisition page driven by its controls against kvsim and another
// party's camera: found, identified, connected, grabbing continuously with
// the frames counted and shown, stopped; single and multiple grabs; the
// display window closed by the user; the statistics as the page words them;
// the colour dialog's white balance. Addresses 127.0.141.3 to 127.0.141.7.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>

#include "ColorAdjustmentDialog.h"
#include "KvAcquisitionPage.h"
#include "KvAppCommands.h"
#include "KvAppFixture.h"
#include "KvCameraInterface.h"
#include "KvDisplayEx.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvPropertySheet.h"
#include "KvSpinButton.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"
#include "SimChildProcess.h"
#include "SimKvsim.h"

using A = KvAcquisitionPage;
using C = ColorAdjustmentDialog;

namespace {

// Each test calls ConnectTo or ConnectToKvsim before anything else. Until then m_pApp and m_pPage
// are empty.
class KvAcquisitionPageTest : public KvAppFixture {
protected:
    // Runs before any app or page is made in the test.
    void SetUp() override { KvInstallToolkitDialogs(); }

    // The device at the address found by Detect (the page chooses the
    // configurator for a ZE Redeze, the GenICam node tree for a plain GigE
    // Vision camera), connected, and the acquisition page shown.
    void ConnectTo(const QString& ip) {
        // The app holds the connection page and the acquisition page. KvWhenModal is registered
        // before Detect is clicked, so the device list that Detect opens is answered with `ip`.
        // The camera type is read only after events have been pumped.
        m_pApp = MakeApp({KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
                          KvMakePageEntry<KvAcquisitionPage>(KvPageRole::Acquisition)});
        m_pApp->Start({});
        m_pPage = dynamic_cast<KvAcquisitionPage*>(m_pApp->GetPage(KvPageRole::Acquisition));
        ASSERT_NE(m_pPage, nullptr);
        auto* connection = m_pApp->GetPage(KvPageRole::Connection);
        KvWhenModal([ip](QDialog* dialog) { EXPECT_TRUE(KvPickDevice(dialog, ip)); });
        ASSERT_TRUE(KvClick(connection, KvDeviceDlg::ID_DETECT));
        KvPumpEvents();
        m_sCameraType = KvFindControl<QLineEdit>(connection, KvDeviceDlg::ID_CAMERA_TYPE)->text();
        ASSERT_TRUE(KvClick(connection, KvDeviceDlg::ID_CONNECT));
        // A non-null device set is the proof of connection. If it is null, the newest message box
        // text explains why.
        ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
        ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Acquisition));
    }
    void ConnectToKvsim(const std::string& address, const std::vector<std::string>& kvsim = {}) {
        // The simulated device is created before ConnectTo, so it is already answering when Detect
        // runs.
        m_pSim = std::make_unique<SimKvsim>(address, kvsim);
        ConnectTo(QString::fromStdString(address));
    }

    // Start in the mode the page opens with, frames received and shown and
    // counted on the page, Stop.
    void GrabContinuously() {
        EXPECT_EQ(Combo(A::ID_MODE)->currentIndex(), A::GRAB_CONTINUOUS);
        ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
        EXPECT_TRUE(Texts().empty()) << Texts().front();
        EXPECT_TRUE(m_pPage->IsRunning());
        EXPECT_TRUE(m_pApp->GetDeviceSet()->IsGrabbing(0));
        ASSERT_TRUE(Display().IsDisplayWindowOpen());
        ASSERT_TRUE(Display().IsChannelOpen(0));
        // At least three frames must be shown, and then one more statistics tick must pass, before
        // the count line is read. It must be a ten-digit zero-padded valid count with exactly
        // 00000 invalid.
        ASSERT_TRUE(KvPumpUntil([&] { return Shown().GetImageCount() >= 3; }));
        NextStatistics();
        const auto count = QRegularExpression(R"(^Valid: (\d{10}), Invalid: 00000$)")
                               .match(Text(A::ID_IMAGE_COUNT));
        ASSERT_TRUE(count.hasMatch()) << Text(A::ID_IMAGE_COUNT).toStdString();
        EXPECT_GT(count.captured(1).toUInt(), 0u);
        ASSERT_TRUE(KvClick(m_pPage, A::ID_STOP));
        EXPECT_FALSE(m_pPage->IsRunning());
        EXPECT_FALSE(m_pApp->GetDeviceSet()->IsGrabbing(0));
        EXPECT_FALSE(Display().IsChannelOpen(0));
        EXPECT_TRUE(KvIsEnabled(m_pPage, A::ID_START));
        EXPECT_TRUE(Texts().empty()) << Texts().front();
    }

    QComboBox* Combo(int id) const { return KvFindControl<QComboBox>(m_pPage, id); }
    QString Text(int id) const { return KvFindControl<QLineEdit>(m_pPage, id)->text(); }
    KvDisplayEx& Display() const { return *m_pApp->GetDisplay(); }
    KvPerfMonitor& Received() const { return *m_pApp->GetDeviceSet()->GetPerformanceMonitor(0); }
    const KvPerfMonitor& Shown() const { return *Display().GetPerformanceMonitor(0); }
    QStringList Modes() const {
        QStringList modes;
        for (int i = 0; i < Combo(A::ID_MODE)->count(); ++i) {
            modes << Combo(A::ID_MODE)->itemText(i);
        }
        return modes;
    }
    // The statistics timer has run again.
    void NextStatistics() {
        // The field is cleared and the test waits until it is written again. A non-empty value can
        // only come from a timer run after the clear.
        KvFindControl<QLineEdit>(m_pPage, A::ID_PLC_INTERRUPTS)->clear();
        ASSERT_TRUE(KvPumpUntil([&] { return !Text(A::ID_PLC_INTERRUPTS).isEmpty(); }));
    }

    // Declared first: the application lets its device go while kvsim still answers.
    std::unique_ptr<SimKvsim> m_pSim;
    // Members are destroyed in reverse order of declaration, so this app goes before m_pSim.
    std::unique_ptr<KvApp> m_pApp;
    KvAcquisitionPage* m_pPage = nullptr;
    QString m_sCameraType;  // as the connection page showed it after Detect
};

// Compared whole against the mode combo, so both the order and the wording of each entry matter. A
// GigE Vision device adds "Grab - Multiple" at the end.
const QStringList REDEZE_MODES{"Grab - Single", "Grab - Continuous", "Playback - Single",
                               "Playback - Continuous", "Recording"};

}  // namespace

TEST_F(KvAcquisitionPageTest, AZeRedezesCameraIsIdentifiedAndItsGrabCountedShownInColour) {
    ConnectToKvsim("127.0.141.3", {"--model", "VKR-Q2", "--color"});
    EXPECT_EQ(m_sCameraType, "VKR-Q2") << "identified over the console";
    KvCameraInterface* model = m_pApp->GetDeviceSet()->camera();
    ASSERT_NE(model, nullptr) << "made through the camera registry";
    KvString name;
    model->GetParameter(KvCameraParam::CAMERA_NAME, name);
    EXPECT_TRUE(name.Contains("VKR-Q2")) << name.str();
    // The page offers these modes only, with no multiple grab, because no GigE Vision device was
    // found.
    EXPECT_EQ(Modes(), REDEZE_MODES) << "no multiple grab without a GigE Vision device";
    EXPECT_EQ(Combo(A::ID_MODE)->currentIndex(), A::GRAB_CONTINUOUS);
    EXPECT_EQ(Combo(A::ID_CHANNEL)->currentText(), "Data Channel #0");
    // With a single data channel the channel choice is disabled. In continuous mode the frame
    // count and its spin are disabled too.
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_CHANNEL)) << "one data channel";
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_FRAMES));
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_FRAMES_SPIN));
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_STOP));
    EXPECT_NE(m_pApp->GetConversionFlags() & 0x100, 0u) << "a colour camera is interpolated";

    // Starting locks the mode combo and swaps which of Start and Stop is enabled.
    ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    EXPECT_TRUE(m_pPage->IsRunning());
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_START));
    EXPECT_TRUE(KvIsEnabled(m_pPage, A::ID_STOP));
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_MODE));
    EXPECT_TRUE(m_pApp->GetDeviceSet()->IsGrabbing(0));
    ASSERT_TRUE(Display().IsDisplayWindowOpen());
    ASSERT_TRUE(Display().IsChannelOpen(0));
    ASSERT_TRUE(KvPumpUntil([&] { return Shown().GetImageCount() >= 5; }));

    // The statistics as the page words them, once a second.
    NextStatistics();
    NextStatistics();
    // The display rate line holds two rates with two decimals each, the last image ID as eight
    // uppercase hex digits (parsed base 16 below), and a decimal timestamp.
    const QRegularExpression displayRate(
        R"(^(\d+\.\d\d) fps, average (\d+\.\d\d) fps \(Last Image ID = ([0-9A-F]{8}), timestamp = (\d+)\)$)");
    const auto shownRate = displayRate.match(Text(A::ID_DISPLAY_RATE));
    ASSERT_TRUE(shownRate.hasMatch()) << Text(A::ID_DISPLAY_RATE).toStdString();
    EXPECT_GT(shownRate.captured(1).toDouble(), 0);
    EXPECT_GT(shownRate.captured(3).toUInt(nullptr, 16), 0u);
    {
        // The whole line is in sight, even at the window's smallest size.
        QWidget* window = m_pPage->window();
        // The window must be shown for its size to apply. Resizing to minimumSizeHint tests the
        // narrowest layout.
        window->show();
        window->resize(window->minimumSizeHint());
        KvPumpEvents();
        const auto* rate = KvFindControl<QLineEdit>(m_pPage, A::ID_DISPLAY_RATE);
        const int frame = rate->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, rate);
        // The text must fit inside the edit minus both frame widths and 4 pixels. For example, a
        // 300-pixel edit with a 2-pixel frame leaves 292 pixels.
        EXPECT_LE(rate->fontMetrics().horizontalAdvance(rate->text()),
                  rate->width() - 2 * frame - 4);  // the edit's own margins
    }
    // The acquisition rate uses the same two-rate format but has no ID or timestamp. Its average
    // must be positive.
    const auto receivedRate = QRegularExpression(R"(^(\d+\.\d\d) fps, average (\d+\.\d\d) fps$)")
                                  .match(Text(A::ID_ACQUISITION_RATE));
    ASSERT_TRUE(receivedRate.hasMatch()) << Text(A::ID_ACQUISITION_RATE).toStdString();
    EXPECT_GT(receivedRate.captured(2).toDouble(), 0);
    EXPECT_TRUE(QRegularExpression(R"(^Valid: \d{10}, Invalid: 00000$)")
                    .match(Text(A::ID_IMAGE_COUNT))
                    .hasMatch())
        << Text(A::ID_IMAGE_COUNT).toStdString();
    EXPECT_EQ(Text(A::ID_LAST_ERROR), "") << "unchanged while no image was bad";
    // The exact wording, with all four values still at zero after two ticks.
    EXPECT_EQ(Text(A::ID_PLC_INTERRUPTS), "Count = 0, Int = 0x00. Mask = 0x00, Time = 0");

    // The mosaic arrives interpolated: the pane shows colours, not greys.
    QImage image;
    ASSERT_TRUE(Display().GetShownImage(0, image));
    // Every seventh pixel along the middle row is sampled, and a pixel counts if any two channels
    // differ. With a width of 640 that is 92 samples, and 640/7/2 = 45, so at least 46 must be
    // coloured.
    int coloured = 0;
    for (int x = 0; x < image.width(); x += 7) {
        const QRgb pixel = image.pixel(x, image.height() / 2);
        coloured += qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel);
    }
    EXPECT_GT(coloured, image.width() / 7 / 2);

    // White balance of the newest frame while grabbing, applied to the camera.
    ASSERT_TRUE(KvTrigger(m_pApp->GetSheet(), KvCmd::COLOR_ADJUSTMENTS));
    auto* colour = m_pPage->findChild<ColorAdjustmentDialog*>();
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(KvClick(colour, C::ID_ANALYZE));
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    const QString result = KvFindControl<QLabel>(colour, C::ID_RESULT)->text();
    const auto analysis = QRegularExpression(
                              R"(^Mean RGB value = \((\d+), (\d+), (\d+)\),
Suggested RGB gain = \((\d+\.\d{3}), (\d+\.\d{3}), (\d+\.\d{3})\)$)")
                              .match(result);
    ASSERT_TRUE(analysis.hasMatch()) << result.toStdString();
    ASSERT_TRUE(KvClick(colour, C::ID_APPLY_RESULTS));
    KvCameraInterface& camera = *m_pApp->GetDeviceSet()->camera();
    // Green and blue are read as RED_GAIN + 1 and + 2, and offsets likewise from RED_OFFSET.
    for (int c = 0; c < 3; ++c) {
        double gain = 0;
        camera.GetParameter(KvCameraParam::RED_GAIN + c, gain);
        // The label rounds each gain to three decimals, so the camera's gain must be within 0.0005
        // of it. The exact suggested value must match to 1e-9.
        EXPECT_NEAR(gain, analysis.captured(4 + c).toDouble(), 0.0005) << c;
        EXPECT_NEAR(gain, colour->SuggestedGains()[c], 1e-9) << c;
    }
    ASSERT_TRUE(KvClick(colour, C::ID_RESET));
    for (int c = 0; c < 3; ++c) {
        double gain = 0;
        // Preset to -1, so a read that left the value untouched would fail the check for 0.
        int64_t offset = -1;
        camera.GetParameter(KvCameraParam::RED_GAIN + c, gain);
        camera.GetParameter(KvCameraParam::RED_OFFSET + c, offset);
        EXPECT_EQ(gain, 1.0);
        EXPECT_EQ(offset, 0);
    }
    ASSERT_TRUE(KvClick(colour, C::ID_OK));
    ASSERT_TRUE(
        KvPumpUntil([&] { return m_pPage->findChild<ColorAdjustmentDialog*>() == nullptr; }));
    // Frames keep being shown after the dialog closes. The count must rise from the 5 seen earlier
    // to at least 8.
    ASSERT_TRUE(KvPumpUntil([&] { return Shown().GetImageCount() >= 8; }))
        << "the display goes on after the analysis";

    ASSERT_TRUE(KvClick(m_pPage, A::ID_STOP));
    EXPECT_FALSE(m_pPage->IsRunning());
    EXPECT_FALSE(m_pApp->GetDeviceSet()->IsGrabbing(0));
    EXPECT_FALSE(Display().IsChannelOpen(0));
    EXPECT_TRUE(Display().IsDisplayWindowOpen()) << "the window stays, not being full screen";
    EXPECT_TRUE(KvIsEnabled(m_pPage, A::ID_START));
    EXPECT_TRUE(Texts().empty()) << Texts().front();
}

// Every grabbing channel stops when the window closes, not only when Stop is clicked.
TEST_F(KvAcquisitionPageTest, ClosingTheDisplayWindowStopsGrabbingOnEveryChannel) {
    ConnectToKvsim("127.0.141.4");
    ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
    ASSERT_TRUE(KvPumpUntil([&] { return Shown().GetImageCount() >= 2; }));
    Display().GetWindow()->close();  // the user's close box
    // The test pumps until grabbing stops, so the stop need not be complete when close() returns.
    ASSERT_TRUE(KvPumpUntil([&] { return !m_pApp->GetDeviceSet()->IsGrabbing(0); }));
    EXPECT_FALSE(m_pPage->IsRunning());
    EXPECT_TRUE(KvIsEnabled(m_pPage, A::ID_START));
}

// Single mode enables the frame field, which starts at 1. One step down keeps it at 1.
TEST_F(KvAcquisitionPageTest, SingleGrabsTakeTheNumberOfFramesAsked) {
    ConnectToKvsim("127.0.141.5");
    Combo(A::ID_MODE)->setCurrentIndex(A::GRAB_SINGLE);
    ASSERT_TRUE(KvIsEnabled(m_pPage, A::ID_FRAMES));
    EXPECT_EQ(Text(A::ID_FRAMES), "1");
    auto* spin = KvFindControl<KvSpinButton>(m_pPage, A::ID_FRAMES_SPIN);
    spin->Step(-1);
    EXPECT_EQ(Text(A::ID_FRAMES), "1") << "the spin keeps 1 to 255";

    // 0 and 256 are refused without a word: nothing is grabbed.
    for (const char* refused : {"0", "256", "x"}) {
        // The existing message box list stays empty, and no frame is received for each refused
        // value.
        ASSERT_TRUE(KvType(m_pPage, A::ID_FRAMES, refused));
        ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
        EXPECT_EQ(Received().GetImageCount(), 0u) << refused;
    }
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    // 255 is accepted as the upper bound, and one step up does not pass it.
    ASSERT_TRUE(KvType(m_pPage, A::ID_FRAMES, "255"));
    spin->Step(1);
    EXPECT_EQ(Text(A::ID_FRAMES), "255");

    ASSERT_TRUE(KvType(m_pPage, A::ID_FRAMES, "3"));
    ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    // These checks come straight after the click with no pumping. The three frames are therefore
    // counted, and the run is over, by the time the click returns.
    EXPECT_EQ(Received().GetImageCount(), 3u);
    EXPECT_EQ(Received().GetBadImageCount(), 0u);
    EXPECT_FALSE(m_pPage->IsRunning()) << "a single grab ends with its frames";
    EXPECT_TRUE(KvIsEnabled(m_pPage, A::ID_START));
    ASSERT_TRUE(KvPumpUntil([&] { return Shown().GetImageCount() >= 1; }));
    QImage image;
    uint32_t id = 0;
    // The frame ID is also asked for here, although only the image is checked.
    ASSERT_TRUE(Display().GetShownImage(0, image, &id));
    EXPECT_EQ(image.size(), QSize(640, 480));
}

// A GigE Vision device gets the extra multiple-grab mode, and it first passes the shared
// continuous-grab checks.
TEST_F(KvAcquisitionPageTest, AGigEVisionCameraGrabsContinuouslyAndAGivenNumberOfFrames) {
    ConnectToKvsim("127.0.141.6", {"--gige"});
    EXPECT_EQ(m_sCameraType, "Gigabit Ethernet Vision Protocol Device");
    ASSERT_NE(m_pApp->GetDeviceSet()->gevDevice(), nullptr);
    QStringList modes = REDEZE_MODES;
    modes << "Grab - Multiple";
    EXPECT_EQ(Modes(), modes);
    GrabContinuously();
    // The counters are reset so the multiple grab's own frames can be counted from zero.
    Received().Reset();
    // The number given for a single grab is the number a multiple grab takes.
    Combo(A::ID_MODE)->setCurrentIndex(A::GRAB_SINGLE);
    ASSERT_TRUE(KvType(m_pPage, A::ID_FRAMES, "3"));
    // The 3 typed in single mode carries over to the multiple grab, even though this mode disables
    // the field.
    Combo(A::ID_MODE)->setCurrentIndex(A::GRAB_MULTIPLE);
    EXPECT_FALSE(KvIsEnabled(m_pPage, A::ID_FRAMES)) << "only the single modes take a number";
    ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    EXPECT_TRUE(m_pPage->IsRunning());
    ASSERT_TRUE(KvPumpUntil([&] { return Received().GetImageCount() >= 3; }));
    // The predicate never becomes true, so events are pumped for the full 500 ms. Any frame beyond
    // the three asked for would arrive in that time and raise the count.
    KvPumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(Received().GetImageCount(), 3u) << "the camera sent the three frames asked";
    ASSERT_TRUE(KvPumpUntil([&] { return Shown().GetImageCount() >= 1; }));
    ASSERT_TRUE(KvClick(m_pPage, A::ID_STOP));
    EXPECT_FALSE(m_pApp->GetDeviceSet()->IsGrabbing(0));
    EXPECT_FALSE(Display().IsChannelOpen(0));
    EXPECT_TRUE(Texts().empty()) << Texts().front();

    // With the display turned off the frames are grabbed all the same, and
    // nothing asks the display for a window it does not have.
    m_pApp->Settings().m_bDisplayEnabled = false;
    Display().CloseDisplayWindow();
    Received().Reset();
    ASSERT_TRUE(KvClick(m_pPage, A::ID_START));
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    EXPECT_TRUE(m_pPage->IsRunning());
    ASSERT_TRUE(KvPumpUntil([&] { return Received().GetImageCount() >= 3; }));
    EXPECT_FALSE(Display().IsDisplayWindowOpen());
    ASSERT_TRUE(KvClick(m_pPage, A::ID_STOP));
    EXPECT_FALSE(m_pApp->GetDeviceSet()->IsGrabbing(0));
}

// The same continuous-grab path, run against a separate peer camera program over GigE Vision.
TEST_F(KvAcquisitionPageTest, AnotherPartysCameraGrabsThroughTheGigEVisionDevice) {
    constexpr const char* PEER = "127.0.141.7";
    // The test is skipped, not failed, when the program is missing or the loopback address cannot
    // be added.
    if (!SimHaveProgram("arv-fake-gv-camera-0.8") || !SimAddLoopbackAddress(PEER)) {
        GTEST_SKIP() << "peer camera not installed or not in the private namespace";
    }
    SimChildProcess peer;
    // The peer process is started before ConnectTo, so it can answer Detect.
    ASSERT_TRUE(peer.Start({"arv-fake-gv-camera-0.8", "-i", PEER}));
    ConnectTo(PEER);
    EXPECT_EQ(m_sCameraType, "Gigabit Ethernet Vision Protocol Device");
    ASSERT_NE(m_pApp->GetDeviceSet()->gevDevice(), nullptr);
    GrabContinuously();
    QImage image;
    ASSERT_TRUE(Display().GetShownImage(0, image));
    EXPECT_FALSE(image.isNull());
}
