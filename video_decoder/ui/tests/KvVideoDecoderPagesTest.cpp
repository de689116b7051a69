// The decoder cameras' pages on the offscreen platform, against the simulated
// capture modules: what the pages show, and what their Apply does to the
// chips. Addresses 127.0.18.24 to 127.0.18.26.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include "DecoderBench.h"
#include "KvCaptureRegisters.h"
#include "KvGrabberExtension.h"
#include "KvMessageBoxRecorder.h"
#include "KvVideoDecoder.h"
#include "KvVideoDecoderDialogHook.h"
#include "KvVideoDecoderSAA.h"

namespace {

// Qt needs one QApplication for the whole test program; it is created once before the tests and
// destroyed after them.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The platform is chosen when QApplication is built, so the variable must be set first;
        // the offscreen platform needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_pApp = std::make_unique<QApplication>(m_nArgc, m_Argv);
    }
    void TearDown() override { m_pApp.reset(); }

private:
    // QApplication keeps references to argc and argv, so they live in members for as long as the
    // application does.
    int m_nArgc = 1;
    char m_sName[16] = "pages_test";
    char* m_Argv[2] = {m_sName, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};
// Registering during static initialization makes gtest run the environment, and gtest takes
// ownership of it.
const auto* g_pQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

template <class Widget>
Widget* Find(QWidget& root, const char* name) {
    auto* widget = root.findChild<Widget*>(name);
    // A missing control fails the test and reports its object name, but null is still returned to
    // the caller.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

}  // namespace

TEST(DecoderPages, TheTvpPagesShowTheSettingsAndTheirApplyProgramsTheChip) {
    DecoderBench bench("127.0.18.24", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->SetVideoSource(2, false), KvCode::OK);
    ASSERT_EQ(camera->SetOperatingMode(3), KvCode::OK);
    // The hook must exist while the camera's dialog calls run; its destructor puts the previous
    // handlers back at the end of the test.
    KvVideoDecoderDialogHook hook;
    QTabWidget sheet;
    ASSERT_EQ(camera->AddPropertyPage(&sheet), KvCode::OK);
    ASSERT_EQ(sheet.count(), 2);
    EXPECT_EQ(sheet.tabText(0), "Input");

    auto* source = Find<QComboBox>(sheet, "video_source");
    ASSERT_EQ(source->count(), 24);
    EXPECT_EQ(source->currentText(), "Composite 2A");
    // Operating mode 3, set above, shows at position 2 through SkippingOne.
    EXPECT_EQ(Find<QComboBox>(sheet, "operating_mode")->currentText(), "TV (standard video)");
    EXPECT_EQ(Find<QComboBox>(sheet, "video_mode")->itemText(4),
              "(B, G, H, I, N) PAL  ITU-R BT.601");

    // Position 23 is the last of the 24 inputs.
    source->setCurrentIndex(23);
    Find<QComboBox>(sheet, "color_killer")->setCurrentIndex(1);
    Find<QComboBox>(sheet, "peaking_gain")->setCurrentIndex(3);
    Find<QSpinBox>(sheet, "brightness")->setValue(60);
    Find<QSpinBox>(sheet, "hue")->setValue(-128);
    ASSERT_EQ(camera->OnApply(nullptr), KvCode::OK) << camera->GetInfoString().str();
    EXPECT_EQ(bench.Chip(0x20), 1);
    EXPECT_EQ(bench.Chip(0x00), 7) << "Component 2";
    EXPECT_EQ(bench.Chip(0x06), 2 * 32) << "the killer enabled at -18 dB";
    EXPECT_EQ(bench.Chip(0x08), 3 * 4);
    EXPECT_EQ(bench.Chip(0x09), 60);
    EXPECT_EQ(bench.Chip(0x0B), 0xA5) << "-128 / 180 x 128 = -91";

    // A chip that does not answer: the Apply fails and says why.
    KvMessageBoxRecorder boxes;
    // With the decoder held in reset, the next Apply must fail with HARDWARE and show exactly one
    // error box, which carries the camera's info string.
    ASSERT_EQ(bench.m_Grabber.GetDevice()->WriteRegister(KvCaptureReg::DECODER_RESET,
                                                         KvCaptureReg::DECODER_RESET_HOLD),
              KvCode::OK);
    Find<QSpinBox>(sheet, "brightness")->setValue(61);
    EXPECT_EQ(camera->OnApply(nullptr), KvCode::HARDWARE);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].m_sText, camera->GetInfoString());
}

TEST(DecoderPages, TheSaaPageWorksOnTheChannelItShows) {
    DecoderBench bench("127.0.18.25", "saa7115");
    auto camera = bench.Create<KvVideoDecoderSAA>("Video Decoder - SAA 7115");
    ASSERT_TRUE(camera);
    // Written while channel 0 is current, so the new page shows 99 for that channel.
    ASSERT_EQ(camera->SetParameter(KvString("brightness"), int64_t{99}), KvCode::OK);
    KvVideoDecoderDialogHook hook;
    QTabWidget sheet;
    ASSERT_EQ(camera->AddPropertyPage(&sheet), KvCode::OK);
    auto* brightness = Find<QSpinBox>(sheet, "brightness");
    EXPECT_EQ(brightness->value(), 99);
    EXPECT_TRUE(Find<QWidget>(sheet, "auto_input_switching")->isEnabled());

    // The other channel shows its own values and takes the page's.
    Find<QComboBox>(sheet, "current_channel")->setCurrentIndex(1);
    // Channel 1 was never written, so it shows 128.
    EXPECT_EQ(brightness->value(), 128);
    brightness->setValue(33);
    Find<QSpinBox>(sheet, "hue")->setValue(-2);
    Find<QCheckBox>(sheet, "auto_switch_4")->setChecked(true);
    ASSERT_EQ(camera->OnApply(nullptr), KvCode::OK) << camera->GetInfoString().str();
    EXPECT_EQ(bench.Chip(0x0A, 1), 33);
    // The page's hue of -2 reaches the chip as the byte 0xFE.
    EXPECT_EQ(bench.Chip(0x0D, 1), 0xFE);
    // Channel 0 keeps 99 because the page wrote only to the channel it showed.
    EXPECT_EQ(bench.Chip(0x0A, 0), 99);
    int64_t mask = 0;
    ASSERT_EQ(bench.m_Grabber.GetExtension(17)->GetValue(11, mask), KvCode::OK);
    // 16 is 1 shifted left by 4, matching auto_switch_4, the only box checked.
    EXPECT_EQ(mask, 16);
}

TEST(DecoderPages, TheDialogAppliesOnOkAndNotOnCancel) {
    DecoderBench bench("127.0.18.26", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    KvVideoDecoderDialogHook hook;
    // ShowDialog blocks in exec, so the answer is queued first as a zero-delay timer. It runs
    // inside the dialog's event loop, sets the brightness and presses the button.
    const auto answer = [](int brightness, QDialogButtonBox::StandardButton button) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            Find<QSpinBox>(*dialog, "brightness")->setValue(brightness);
            dialog->findChild<QDialogButtonBox*>()->button(button)->click();
        });
    };
    answer(10, QDialogButtonBox::Cancel);
    EXPECT_EQ(camera->ShowDialog(nullptr), KvCode::ABORTED);
    // Cancel applied nothing, so the camera keeps brightness 128.
    EXPECT_EQ(camera->GetBrightness(), 128);
    answer(20, QDialogButtonBox::Ok);
    EXPECT_EQ(camera->ShowDialog(nullptr), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x09), 20);

    // Other cameras go to the hook that was there before (here: none).
    KvGrabber grabber;
    KvCameraInterface plain(&grabber, nullptr);
    QTabWidget sheet;
    // A plain camera is not a decoder and there is no earlier handler, so the request ends as
    // NOT_SUPPORTED and the sheet stays empty.
    EXPECT_EQ(plain.AddPropertyPage(&sheet), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(sheet.count(), 0);
}
