// The Exposure tab on a grabbing camera: a shutter typed on the tab reaches
// the camera, the acquisition goes on with brighter frames, the status line
// and the terminal follow; a refused value is shown and undone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "CTabExposure.h"
#include "CTerminal.h"
#include "KovraConfiguratorBench.h"
#include "KovraValueRow.h"
#include "KvImageBuffer.h"
#include "KvSettings.h"

namespace {

using R = KovraValueRow;

// Types a value into an edit of the tab and leaves the field.
void Enter(QWidget* page, int id, const QString& text) {
    ASSERT_TRUE(KvType(page, id, text));
    emit KvFindControl<QLineEdit>(page, id)->editingFinished();
    KvPumpEvents();
}

QString EditText(QWidget* page, int id) {
    return KvFindControl<QLineEdit>(page, id)->text();
}

// How much a frame of the simulated scene rises along its rows, on average:
// the scene climbs by a fixed step per column wherever it is in its motion,
// so the rise scales with the exposure alone. Wraps of the scene are drops
// and are left out.
double MeanRowRise(KvImageBuffer& queue) {
    KvReadSlot slot;
    KovraTakeFreshFrame(queue, slot);
    const auto* pixels = static_cast<const uint8_t*>(slot.m_pData);
    const uint32_t width = queue.GetWidth();
    const uint32_t height = queue.GetHeight();
    double rise = 0;
    for (uint32_t y = 0; pixels && y < height; ++y) {
        for (uint32_t x = 1; x < width; ++x) {
            const int step = pixels[y * width + x] - pixels[y * width + x - 1];
            rise += step > 0 ? step : 0;
        }
    }
    queue.ReleaseBuffer(slot.m_nSlot);
    return height ? rise / height : 0.0;
}

}  // namespace

TEST(CTabExposure, ShutterTypedOnTheTabReachesTheCameraAndTheRunningAcquisition) {
    KovraConfiguratorBench bench("127.0.153.20", "VKR-Q1");
    bench.m_pApp->Store().SetInt("Communications", "gceWr", 400);
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    DeviceSet* set = bench.m_pApp->GetDeviceSet();
    KvImageBuffer* queue = bench.m_pApp->GetImageBuffer(0);
    ASSERT_EQ(set->SetupBuffer(*queue, 0), KvCode::OK) << set->GetInfoString().str();
    ASSERT_EQ(set->StartGrabbing(0, *queue, 0), KvCode::OK) << set->GetInfoString().str();

    // The shutter on, at 5000 us.
    KvFindControl<QAbstractButton>(page, CTabExposure::ID_SHUTTER + R::CHECK)->click();
    Enter(page, CTabExposure::ID_SHUTTER + R::EDIT, QStringLiteral("5000"));
    ASSERT_TRUE(bench.CameraSettings().m_bShutterOn);
    ASSERT_EQ(bench.CameraSettings().m_nShutterTime, 5000);
    EXPECT_TRUE(set->IsGrabbing(0));
    const double before = MeanRowRise(*queue);
    ASSERT_GT(before, 5.0) << bench.m_pCamera->GetPerformanceMonitor()->GetImageCount();

    // Twice the exposure: the camera holds it, the acquisition runs on, and
    // its frames are twice as bright.
    Enter(page, CTabExposure::ID_SHUTTER + R::EDIT, QStringLiteral("10000"));
    EXPECT_EQ(bench.CameraSettings().m_nShutterTime, 10000);
    EXPECT_TRUE(set->IsGrabbing(0));
    const double after = MeanRowRise(*queue);
    EXPECT_NEAR(after / before, 2.0, 0.1) << before << " -> " << after;
    EXPECT_EQ(KvFindControl<QLabel>(page, CTabExposure::ID_SHUTTER + R::TEXT)->text(),
              " 10.00mSec");

    // The status line shows the camera's exposure once the configured delay
    // has passed; the terminal showed the exchange.
    auto* once = page->findChild<QTimer*>(QStringLiteral("timer9874"));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->interval(), 400);
    EXPECT_TRUE(KvPumpUntil([&] { return page->StatusExposureText() == "Exposure: 10000 uSec"; }))
        << page->StatusExposureText().toStdString();
    EXPECT_TRUE(page->Terminal()->OutputText().contains(QStringLiteral("sst 10000")))
        << page->Terminal()->OutputText().toStdString();
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());
    EXPECT_EQ(set->StopGrabbing(0), KvCode::OK);
}

TEST(CTabExposure, RefusedShutterIsShownAndTheTabReturnsToTheCamerasValue) {
    // An object of the small model on a camera whose shutter starts higher:
    // the tab offers what the camera refuses.
    KovraConfiguratorBench bench("127.0.153.21", "VKR-T2", "VKR-Q1");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    DeviceSet* set = bench.m_pApp->GetDeviceSet();
    KvImageBuffer* queue = bench.m_pApp->GetImageBuffer(0);
    ASSERT_EQ(set->SetupBuffer(*queue, 0), KvCode::OK);
    ASSERT_EQ(set->StartGrabbing(0, *queue, 0), KvCode::OK);
    // The shutter on at a time both models take, typed on the camera's console.
    ASSERT_TRUE(KvType(page->Terminal(), CTerminal::ID_COMMAND, QStringLiteral("sst 1000")));
    emit KvFindControl<QLineEdit>(page->Terminal(), CTerminal::ID_COMMAND)->returnPressed();
    ASSERT_EQ(bench.CameraSettings().m_nShutterTime, 1000);
    ASSERT_EQ(EditText(page, CTabExposure::ID_SHUTTER + R::EDIT), "1000");

    Enter(page, CTabExposure::ID_SHUTTER + R::EDIT, QStringLiteral("100"));
    EXPECT_EQ(bench.CameraSettings().m_nShutterTime, 1000);
    EXPECT_EQ(EditText(page, CTabExposure::ID_SHUTTER + R::EDIT), "1000");
    EXPECT_TRUE(KvPumpUntil([&] { return page->ErrorText().contains(QStringLiteral("rror")); }))
        << page->ErrorText().toStdString();
    EXPECT_TRUE(set->IsGrabbing(0));
    EXPECT_EQ(set->StopGrabbing(0), KvCode::OK);
}

TEST(CTabExposure, TypedValuesOutsideTheModelsLimitsAreRefusedBeforeTheCamera) {
    KovraConfiguratorBench bench("127.0.153.22", "VKR-S2");
    KvExternalProgramPage* page = bench.Open();
    ASSERT_NE(page, nullptr);
    KvFindControl<QAbstractButton>(page, CTabExposure::ID_SHUTTER + R::CHECK)->click();
    Enter(page, CTabExposure::ID_SHUTTER + R::EDIT, QStringLiteral("1500"));
    EXPECT_EQ(KvFindControl<QLabel>(page, CTabExposure::ID_SHUTTER + R::TEXT)->text(),
              "  1.50mSec");

    Enter(page, CTabExposure::ID_SHUTTER + R::EDIT, QStringLiteral("69"));
    ASSERT_FALSE(bench.m_Boxes.Shown().empty());
    EXPECT_EQ(bench.m_Boxes.Shown().back().m_sText.str(),
              "You must enter a number between 70 and 500000");
    EXPECT_EQ(EditText(page, CTabExposure::ID_SHUTTER + R::EDIT), "1500");
    EXPECT_EQ(bench.CameraSettings().m_nShutterTime, 1500);
}
