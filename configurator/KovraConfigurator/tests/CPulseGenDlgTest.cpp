// The triggering page's timing in engineering units, against the device's
// own I/O blocks: through the camera of the family, and on the device alone.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "CETDelayDlg.h"
#include "CPulseGenDlg.h"
#include "CPulseGenPage.h"
#include "KovraConfiguratorBench.h"
#include "KovraTimingTarget.h"
#include "KvDeviceRegisters.h"
#include "SimIoBlocks.h"

namespace {

using P = CPulseGenDlg;

void Enter(QWidget* root, int id, const QString& text) {
    ASSERT_TRUE(KvType(root, id, text));
    emit KvFindControl<QLineEdit>(root, id)->editingFinished();
    KvPumpEvents();
}

QString Text(QWidget* root, int id) {
    if (auto* edit = KvFindControl<QLineEdit>(root, id)) {
        return edit->text();
    }
    auto* label = KvFindControl<QLabel>(root, id);
    return label ? label->text() : QString();
}

// Parameter p of pulse generator n as the device holds it.
uint64_t Generator(KovraConfiguratorBench& bench, uint32_t n, uint32_t p) {
    return bench.m_Sim.IoBlocks().Value(KvIoReg::PulseGeneratorBase(n), p);
}

}  // namespace

TEST(CPulseGenDlg, NanosecondsInCyclesOnTheDeviceAndReadBackEqual) {
    KovraConfiguratorBench bench("127.0.153.40", "VKR-Q2");
    ASSERT_TRUE(bench.m_pApp->ShowPage(KvPageRole::Triggering));
    auto* page = dynamic_cast<CPulseGenPage*>(bench.m_pApp->GetPage(KvPageRole::Triggering));
    ASSERT_NE(page, nullptr);
    CPulseGenDlg* dialog = page->PulseGenerator();

    Enter(dialog, P::ID_GRANULARITY, QStringLiteral("1"));
    Enter(dialog, P::ID_DELAY, QStringLiteral("3000"));
    ASSERT_TRUE(KvClick(dialog, P::ID_SEND_ONLY));
    Enter(dialog, P::ID_PULSES, QStringLiteral("5"));
    // A width below one block becomes one block, in the edit too.
    Enter(dialog, P::ID_WIDTH, QStringLiteral("10"));
    EXPECT_EQ(Text(dialog, P::ID_WIDTH), "30");
    Enter(dialog, P::ID_WIDTH, QStringLiteral("3000"));
    EXPECT_EQ(Text(dialog, P::ID_WIDTH_CYCLES), "(100 cycles, Max=65 535)");
    EXPECT_EQ(Text(dialog, P::ID_DELAY_CYCLES), "(99 cycles, Max=65 535)");
    EXPECT_EQ(Text(dialog, P::ID_PERIOD), "6 000");
    EXPECT_EQ(Text(dialog, P::ID_PERIOD_CYCLES), "(199 cycles, Max=131 070)");
    EXPECT_EQ(Text(dialog, P::ID_FREQUENCY), "166666.667");
    EXPECT_EQ(Text(dialog, P::ID_GRANULARITY_TEXT), "x Base Block (30ns) 30 ns");

    // Pulse generators 0, 2 and 3 count 100 and 99 cycles of the first
    // granularity; counter 0 counts the five pulses.
    for (uint32_t n : {0u, 2u, 3u}) {
        EXPECT_EQ(Generator(bench, n, 0), 100u) << n;
        EXPECT_EQ(Generator(bench, n, 1), 99u) << n;
        EXPECT_EQ(Generator(bench, n, 2), 0u) << n;
    }
    EXPECT_EQ(bench.m_Sim.IoBlocks().Value(KvIoReg::COUNTER_BASE, 4), 5u);

    // Read back through the camera as the page reads it when it opens.
    int64_t width = 0, delay = 0;
    uint32_t granularity = 9;
    unsigned long count = 0;
    ASSERT_EQ(bench.m_pCamera->GetCCPulseGeneratorData(width, delay, granularity, count),
              KvCode::OK);
    EXPECT_EQ(width, 3000);
    EXPECT_EQ(delay, 3000);
    EXPECT_EQ(granularity, 0u);
    EXPECT_EQ(count, 5u);

    // A continuous train leaves the count alone; a coarser block scales the cycles.
    ASSERT_TRUE(KvClick(dialog, P::ID_CONTINUOUS));
    Enter(dialog, P::ID_PULSES, QStringLiteral("7"));
    ASSERT_TRUE(KvClick(dialog, P::ID_GRANULARITY_UP));
    ASSERT_TRUE(KvClick(dialog, P::ID_APPLY));
    EXPECT_EQ(Generator(bench, 0, 0), 50u);
    EXPECT_EQ(Generator(bench, 0, 1), 49u);
    EXPECT_EQ(Generator(bench, 0, 2), 1u);
    EXPECT_EQ(bench.m_Sim.IoBlocks().Value(KvIoReg::COUNTER_BASE, 4), 5u);
    EXPECT_TRUE(bench.m_Boxes.Shown().empty());
}

TEST(CPulseGenDlg, WithoutACameraObjectTheSameValuesGoToTheDevicesBlocks) {
    KovraConfiguratorBench bench("127.0.153.41", "VKR-Q1");
    KvDevice* device = bench.m_pApp->GetDeviceSet()->GetDevice();
    ASSERT_NE(device, nullptr);
    const std::unique_ptr<KovraTimingTarget> target = KovraDeviceTiming(*device);

    CPulseGenDlg dialog;
    dialog.SetTarget(target.get());
    Enter(&dialog, P::ID_GRANULARITY, QStringLiteral("2"));
    Enter(&dialog, P::ID_DELAY, QStringLiteral("1200"));
    Enter(&dialog, P::ID_WIDTH, QStringLiteral("600"));
    EXPECT_EQ(Generator(bench, 0, 0), 10u);
    EXPECT_EQ(Generator(bench, 0, 1), 19u);
    EXPECT_EQ(Generator(bench, 0, 2), 1u);
    // The camera of the family reads the same train.
    int64_t width = 0, delay = 0;
    uint32_t granularity = 0;
    unsigned long count = 0;
    ASSERT_EQ(bench.m_pCamera->GetCCPulseGeneratorData(width, delay, granularity, count),
              KvCode::OK);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(delay, 1200);
    EXPECT_EQ(granularity, 1u);
    CPulseGenDlg reader;
    reader.SetTarget(target.get());
    reader.Load();
    EXPECT_EQ(reader.Settings().m_nWidthNs, 600u);
    EXPECT_EQ(reader.Settings().m_nDelayNs, 1200u);
    EXPECT_EQ(reader.Settings().m_nG, 2u);

    ASSERT_TRUE(KvClick(&dialog, P::ID_START));
    EXPECT_EQ(Text(&dialog, P::ID_STATUS), " RUNNING");
    EXPECT_EQ(Generator(bench, 0, 3), 1u);
    ASSERT_TRUE(KvClick(&dialog, P::ID_STOP));
    EXPECT_EQ(Text(&dialog, P::ID_STATUS), " STOPPED");

    // The trigger delays: microseconds into the delayer's ticks, encoder
    // ticks into the counter, each read back as given.
    CETProgDelayDlg prog;
    prog.SetTarget(target.get());
    Enter(&prog, CETDelayDlg::ID_DELAY, QStringLiteral("90"));
    EXPECT_EQ(bench.m_Sim.IoBlocks().Value(KvIoReg::DELAYER_BASE, 0), 990u);
    prog.Load();
    EXPECT_EQ(prog.Value(), 90u);
    CETEncDelayDlg encoder;
    encoder.SetTarget(target.get());
    Enter(&encoder, CETDelayDlg::ID_DELAY, QStringLiteral("99999999999"));
    EXPECT_EQ(encoder.Value(), 4294967295u) << "held to what the counter can count";
    Enter(&encoder, CETDelayDlg::ID_DELAY, QStringLiteral("123"));
    EXPECT_EQ(bench.m_Sim.IoBlocks().Value(KvIoReg::COUNTER_BASE, 4), 123u);
    encoder.Load();
    EXPECT_EQ(encoder.Value(), 123u);
}
