// The display window as its user meets it: the histogram toggle and the pixel
// readout on known frames, closing the window while a channel is shown, and
// the calls a program makes around the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <thread>
#include <vector>

#include "KvDisplayEx.h"
#include "KvDisplayPane.h"
#include "KvDisplayTestSupport.h"
#include "KvHistogramView.h"
#include "KvImageBuffer.h"
#include "KvPerfMonitor.h"
#include "KvPixelType.h"
#include "KvUiTest.h"

namespace {

// A colour frame whose every pixel tells where it is: (x, 4 y, 255 - x).
constexpr uint32_t GRADIENT_WIDTH = 256;
// With 64 rows the green value 4 y runs from 0 to 252 in steps of 4 and never wraps in a byte,
// while the 256 columns give every red and blue value from 0 to 255 once in each row.
constexpr uint32_t GRADIENT_HEIGHT = 64;

// Builds the frame row by row, three bytes a pixel in R, G, B order, 256 x 64 x 3 = 49152 bytes in
// all; pixel (10, 3), for example, holds 10, 12, 245.
std::vector<uint8_t> Gradient() {
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < GRADIENT_HEIGHT; ++y) {
        for (uint32_t x = 0; x < GRADIENT_WIDTH; ++x) {
            rgb.insert(rgb.end(), {uint8_t(x), uint8_t(4 * y), uint8_t(255 - x)});
        }
    }
    return rgb;
}

// Points at the vector's bytes rather than copying them, so the vector must outlive every use of
// the returned image; the tests keep it in a local for the whole test.
KvDisplayImage ImageOf(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height,
                       uint64_t type) {
    KvDisplayImage image;
    image.m_pData = bytes.data();
    image.m_nSize = bytes.size();
    image.m_nWidth = width;
    image.m_nHeight = height;
    image.m_nPixelType = type;
    return image;
}

class KvDisplayWindowUse : public testing::Test {
protected:
    // Finds the window's parts by their object names and fails the setup if any is missing, then
    // pumps events until the pane has been laid out, since the tests place the mouse relative to
    // the pane's rect.
    void SetUp() override {
        ASSERT_EQ(m_Display.CreateDisplayWindow("window", 0, 0, 512, 384), KvCode::OK);
        QWidget* window = m_Display.GetWindow();
        m_pPane = window->findChild<KvDisplayPane*>("displayPane0");
        m_pReadout = window->findChild<QLabel*>("pixelReadout");
        m_pHistogram = window->findChild<KvHistogramView*>("histogramView");
        m_pToggle = window->findChild<QAction*>("histogramAction");
        ASSERT_TRUE(m_pPane && m_pReadout && m_pHistogram && m_pToggle);
        ASSERT_TRUE(KvPumpUntil([&] { return m_pPane->width() > 100; }));
    }

    // sendEvent delivers the move at once, so the readout has changed by the time this returns,
    // with no need to pump events; the point is in pane coordinates and its global position comes
    // from mapToGlobal.
    void MoveMouse(const QPoint& point) {
        QMouseEvent move(QEvent::MouseMove, point, m_pPane->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPane, &move);
    }

    KvDisplayEx m_Display;
    KvDisplayPane* m_pPane = nullptr;
    QLabel* m_pReadout = nullptr;
    KvHistogramView* m_pHistogram = nullptr;
    QAction* m_pToggle = nullptr;
};

}  // namespace

TEST_F(KvDisplayWindowUse, TheReadoutTellsThePixelUnderTheMouse) {
    const std::vector<uint8_t> gradient = Gradient();
    ASSERT_EQ(m_Display.ShowImage(
                  0, ImageOf(gradient, GRADIENT_WIDTH, GRADIENT_HEIGHT, KvPixelID::RGB24), 0),
              KvCode::OK);
    const QImage painted = m_pPane->grab().toImage();
    const QRegularExpression colour(R"(^x = (\d+), y = (\d+): R (\d+), G (\d+), B (\d+)$)");
    const QPoint centre = m_pPane->rect().center();
    // The centre and two points off it, so the readout is checked at more than one column and row
    // of the scaled frame.
    for (const QPoint& point : {centre, centre + QPoint(-100, -10), centre + QPoint(120, 20)}) {
        MoveMouse(point);
        const auto match = colour.match(m_pReadout->text());
        ASSERT_TRUE(match.hasMatch()) << m_pReadout->text().toStdString();
        // The readout's own coordinates are checked against the gradient's rule: R equals x, G
        // equals 4 y, B equals 255 minus x.
        const int x = match.captured(1).toInt(), y = match.captured(2).toInt();
        EXPECT_EQ(match.captured(3).toInt(), x);
        EXPECT_EQ(match.captured(4).toInt(), 4 * y);
        EXPECT_EQ(match.captured(5).toInt(), 255 - x);
        // What the user sees there: the same pixel, or its neighbour where
        // scaling rounds the other way.
        const QRgb seen = painted.pixel(point * painted.devicePixelRatio());
        // One step of tolerance on red is one column; green allows 4 because the next row's green
        // is 4 higher.
        EXPECT_NEAR(qRed(seen), x, 1) << point.x() << ", " << point.y();
        EXPECT_NEAR(qGreen(seen), 4 * y, 4) << point.x() << ", " << point.y();
    }
    // The frame is wider than the pane's shape: the bar above it is no pixel.
    MoveMouse(QPoint(centre.x(), 2));
    // An empty readout, not a clamped pixel, is expected outside the frame.
    EXPECT_EQ(m_pReadout->text(), "");

    // A display in BGR order swaps what it paints, not what the frame holds.
    m_Display.SetRGBMode(false);
    ASSERT_EQ(m_Display.ShowImage(
                  0, ImageOf(gradient, GRADIENT_WIDTH, GRADIENT_HEIGHT, KvPixelID::RGB24), 0),
              KvCode::OK);
    MoveMouse(centre);
    const auto swapped = colour.match(m_pReadout->text());
    ASSERT_TRUE(swapped.hasMatch()) << m_pReadout->text().toStdString();
    // With BGR order the readout still reports R as x and B as 255 minus x, the bytes of the frame
    // itself.
    EXPECT_EQ(swapped.captured(3).toInt(), swapped.captured(1).toInt());
    EXPECT_EQ(swapped.captured(5).toInt(), 255 - swapped.captured(1).toInt());

    // For a grayscale frame the readout gives one value and no R, G, B.
    const std::vector<uint8_t> grey(64 * 64, 77);
    ASSERT_EQ(m_Display.ShowImage(0, ImageOf(grey, 64, 64, KvPixelID::GRAY8), 0), KvCode::OK);
    MoveMouse(centre);
    EXPECT_TRUE(
        QRegularExpression(R"(^x = \d+, y = \d+: 77$)").match(m_pReadout->text()).hasMatch())
        << m_pReadout->text().toStdString();
}

TEST_F(KvDisplayWindowUse, TheHistogramCountsEachColourOfTheShownFrame) {
    const std::vector<uint8_t> gradient = Gradient();
    ASSERT_EQ(m_Display.ShowImage(
                  0, ImageOf(gradient, GRADIENT_WIDTH, GRADIENT_HEIGHT, KvPixelID::RGB24), 0),
              KvCode::OK);
    EXPECT_FALSE(m_pHistogram->isVisible());
    m_pToggle->trigger();  // after the frame came: it is counted at once
    EXPECT_TRUE(m_pHistogram->isVisible());
    const KvDisplayHistogram& histogram = m_pHistogram->Histogram();
    ASSERT_TRUE(histogram.m_bValid);
    EXPECT_TRUE(histogram.m_bColor);
    for (int value = 0; value < 256; ++value) {
        // Each red and blue value occurs once a row, so 64 times; green value 4 y fills all 256
        // pixels of row y, so only multiples of 4 are counted, 256 times each.
        ASSERT_EQ(histogram.m_nCounts[KvDisplayHistogram::RED][value], GRADIENT_HEIGHT) << value;
        ASSERT_EQ(histogram.m_nCounts[KvDisplayHistogram::BLUE][value], GRADIENT_HEIGHT) << value;
        ASSERT_EQ(histogram.m_nCounts[KvDisplayHistogram::GREEN][value],
                  value % 4 == 0 ? GRADIENT_WIDTH : 0u)
            << value;
    }

    // Frames that come while it shows are counted as they are converted; a
    // display in BGR order still counts red as red.
    m_Display.SetRGBMode(false);
    // A 4 x 4 frame of 48 bytes: the first 24 bytes are the top eight pixels (R 200, B 0), the
    // rest the bottom eight (R 0, B 9), all with G 50.
    std::vector<uint8_t> halves(4 * 4 * 3);
    for (size_t i = 0; i < halves.size(); i += 3) {
        const bool top = i < halves.size() / 2;
        halves[i] = top ? 200 : 0;
        halves[i + 1] = 50;
        halves[i + 2] = top ? 0 : 9;
    }
    ASSERT_EQ(m_Display.ShowImage(0, ImageOf(halves, 4, 4, KvPixelID::RGB24), 0), KvCode::OK);
    // The counts are read straight after ShowImage, so they must already hold the new frame while
    // the histogram is visible.
    const auto& counts = m_pHistogram->Histogram().m_nCounts;
    EXPECT_EQ(counts[KvDisplayHistogram::RED][200], 8u);
    EXPECT_EQ(counts[KvDisplayHistogram::RED][0], 8u);
    EXPECT_EQ(counts[KvDisplayHistogram::GREEN][50], 16u);
    EXPECT_EQ(counts[KvDisplayHistogram::BLUE][9], 8u);
    EXPECT_EQ(counts[KvDisplayHistogram::BLUE][0], 8u);

    const std::vector<uint8_t> grey(8 * 8, 77);
    ASSERT_EQ(m_Display.ShowImage(0, ImageOf(grey, 8, 8, KvPixelID::GRAY8), 0), KvCode::OK);
    // A grayscale frame clears the colour flag and counts its 8 x 8 = 64 pixels of 77 in the green
    // slot.
    EXPECT_FALSE(m_pHistogram->Histogram().m_bColor);
    EXPECT_EQ(m_pHistogram->Histogram().m_nCounts[KvDisplayHistogram::GREEN][77], 64u);

    m_pToggle->trigger();
    EXPECT_FALSE(m_pHistogram->isVisible());
}

TEST(KvDisplayWindow, ClosingTheWindowStopsTheChannelsAndGivesTheBuffersBack) {
    // Declared before the display, so it is destroyed after it and no channel is left reading a
    // freed queue.
    KvImageBuffer queue(64, 48, KvPixelID::GRAY8);  // outlives the display's channels
    KvDisplayEx display;
    const std::vector<uint8_t> frame(64 * 48, 100);
    EXPECT_EQ(display.OpenChannel(0, &queue, 0), KvCode::WRONG_STATE) << "no window yet";

    // Size 0 x 0 with a grid of 2 columns and 1 row, giving panes 0 and 1.
    ASSERT_EQ(display.CreateDisplayWindow("closing", KvDisplayEx::DEFAULT_POSITION,
                                          KvDisplayEx::DEFAULT_POSITION, 0, 0, 2, 1),
              KvCode::OK);
    EXPECT_EQ(display.CreateDisplayWindow("again", 0, 0, 64, 48), KvCode::WRONG_STATE);
    EXPECT_EQ(display.GetPaneCount(), 2u);
    // Pane indices run from 0, so 2 is past the last of two panes.
    EXPECT_EQ(display.OpenChannel(2, &queue, 0), KvCode::INVALID_ARGUMENT) << "no third pane";
    ASSERT_EQ(display.OpenChannel(1, &queue, 0), KvCode::OK);
    EXPECT_EQ(display.OpenChannel(1, &queue, 0), KvCode::WRONG_STATE);
    EXPECT_TRUE(display.IsChannelOpen(1));
    EXPECT_FALSE(display.IsChannelOpen(0));

    // Each frame is waited for until shown, so frames 1 to 3 all reach the pane before the next is
    // written.
    for (uint32_t id = 1; id <= 3; ++id) {
        ASSERT_EQ(ProduceFrame(queue, frame, id), KvCode::OK);
        ASSERT_TRUE(KvPumpUntil([&] { return display.GetLastImageID(1) == id; })) << id;
    }
    // Frame 4 is converted and waits for a pane that is never free to take it;
    // frame 5 is held by the channel's thread meanwhile.
    ASSERT_EQ(ProduceFrame(queue, frame, 4), KvCode::OK);
    // The pauses give the channel's thread time to take frame 4 and then frame 5 before the window
    // closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(ProduceFrame(queue, frame, 5), KvCode::OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display.GetWindow()->close();  // the close box
    EXPECT_FALSE(display.IsDisplayWindowOpen());
    EXPECT_FALSE(display.IsChannelOpen(1));
    EXPECT_FALSE(display.IsAnyChannelOpen());
    // Frames 4 and 5 were never shown, so the count stays at 3.
    EXPECT_EQ(display.GetPerformanceMonitor(1)->GetImageCount(), 3u);
    EXPECT_EQ(queue.SetBufferSize(16), KvCode::OK) << "no buffer is held any more";
    // Restores the full 64 x 48 size so the later frames of 3072 bytes fit their slots again.
    ASSERT_EQ(queue.SetBufferSize(frame.size()), KvCode::OK);
    // Waits until the closed window has been removed from the top-level widgets before new windows
    // are made.
    EXPECT_TRUE(KvPumpUntil([] { return QApplication::topLevelWidgets().isEmpty(); }));

    // The program closes the window while a converted frame waits for the
    // pane; the channel shows again in a new window all the same.
    for (uint32_t id : {6u, 7u}) {
        // Each round opens a fresh window and channel on the same queue and closes the window
        // while frame 6 or 7 may still be waiting for the pane.
        ASSERT_EQ(display.CreateDisplayWindow("again", 0, 0, 64, 48), KvCode::OK);
        ASSERT_EQ(display.OpenChannel(1, &queue, 0), KvCode::OK);
        ASSERT_EQ(ProduceFrame(queue, frame, id), KvCode::OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        display.CloseDisplayWindow();
    }
    ASSERT_EQ(display.CreateDisplayWindow("again", 0, 0, 64, 48), KvCode::OK);
    ASSERT_EQ(display.OpenChannel(1, &queue, 0), KvCode::OK);
    ASSERT_EQ(ProduceFrame(queue, frame, 8), KvCode::OK);
    // Frame 8 reaching pane 1 shows the earlier closes left the channel usable.
    EXPECT_TRUE(KvPumpUntil([&] { return display.GetLastImageID(1) == 8; }));
}

TEST(KvDisplayWindow, OpensOnTheChosenDisplayAsAsked) {
    KvDisplayEx display;
    ASSERT_GE(KvDisplayEx::GetSystemDisplayCount(), 1u);
    // The count itself is one past the last valid index.
    EXPECT_EQ(display.SetCurrentSystemDisplay(KvDisplayEx::GetSystemDisplayCount()),
              KvCode::INVALID_ARGUMENT);
    ASSERT_EQ(display.SetCurrentSystemDisplay(0), KvCode::OK);
    uint32_t width = 0, height = 0;
    display.GetSystemDisplaySize(width, height);
    const QScreen* screen = QGuiApplication::screens()[0];
    EXPECT_EQ(QSize(int(width), int(height)), screen->size());

    // The final true asks for full screen on the display chosen above.
    ASSERT_EQ(display.CreateDisplayWindow("full", 0, 0, 64, 48, 1, 1, true), KvCode::OK);
    QWidget* window = display.GetWindow();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->screen(), screen);
    EXPECT_EQ(window->windowTitle(), "full");
    display.CloseDisplayWindow();
    EXPECT_EQ(display.GetWindow(), nullptr);

    // Zero columns, or 9 x 8 = 72 panes, is refused; 3 x 2 = 6 is accepted.
    EXPECT_EQ(display.CreateDisplayWindow("panes", 0, 0, 64, 48, 0, 1), KvCode::INVALID_ARGUMENT);
    EXPECT_EQ(display.CreateDisplayWindow("panes", 0, 0, 64, 48, 9, 8), KvCode::INVALID_ARGUMENT);
    ASSERT_EQ(display.CreateDisplayWindow("panes", 30, 20, 300, 200, 3, 2), KvCode::OK);
    EXPECT_EQ(display.GetPaneCount(), 6u);
    // The given x and y are offsets from the chosen screen's top-left corner.
    EXPECT_EQ(display.GetWindow()->pos(), screen->geometry().topLeft() + QPoint(30, 20));
}

TEST(KvDisplayWindow, TheGridHoldsEveryChannelAndIsAsSquareAsItGets) {
    const struct {
        uint32_t channels, columns, rows;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2},
                 {4, 2, 2}, {5, 3, 2}, {7, 3, 3}, {64, 8, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(KvDisplayEx::GetColumnCount(c.channels), c.columns) << c.channels;
        EXPECT_EQ(KvDisplayEx::GetRowCount(c.channels), c.rows) << c.channels;
    }
}

// An analysis of the newest frame takes it from the queue the display shows:
// a paused channel leaves the frames to it and shows again afterwards.
TEST(KvDisplayWindow, APausedChannelLeavesTheFramesToAnotherTaker) {
    KvImageBuffer queue(64, 48, KvPixelID::GRAY8);
    KvDisplayEx display;
    const std::vector<uint8_t> frame(64 * 48, 50);
    ASSERT_EQ(display.CreateDisplayWindow("pause", 0, 0, 64, 48), KvCode::OK);
    // Pausing is refused until the pane shows a queue.
    EXPECT_EQ(display.PauseChannel(0, true), KvCode::WRONG_STATE) << "not shown from a queue";
    ASSERT_EQ(display.OpenChannel(0, &queue, 0), KvCode::OK);
    ASSERT_EQ(ProduceFrame(queue, frame, 1), KvCode::OK);
    ASSERT_TRUE(KvPumpUntil([&] { return display.GetLastImageID(0) == 1; }));

    ASSERT_EQ(display.PauseChannel(0, true), KvCode::OK);
    ASSERT_EQ(ProduceFrame(queue, frame, 2), KvCode::OK);
    KvReadSlot slot;
    // Frame 2 is still there for this taker because the paused channel left it in the queue.
    ASSERT_EQ(queue.GetNewestFilledBuffer(slot, 1000), KvCode::OK);
    EXPECT_EQ(slot.m_Info.GetImageID(), 2u);
    // Released so the slot goes back to the queue for the next frame.
    queue.ReleaseBuffer(slot.m_nSlot);

    ASSERT_EQ(display.PauseChannel(0, false), KvCode::OK);
    ASSERT_EQ(ProduceFrame(queue, frame, 3), KvCode::OK);
    // Once resumed the channel takes the queue's frames again and shows frame 3.
    EXPECT_TRUE(KvPumpUntil([&] { return display.GetLastImageID(0) == 3; }));
}
