// The diagnostic page against kvsim dropping stream packets: its counters
// against what the simulator says it dropped and resent, the list, the two
// list dialogs and the report file, driven by the page's controls.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <fstream>
#include <regex>
#include <sstream>

#include "DiagnosticThread.h"
#include "KvConnectedAppFixture.h"
#include "KvDiagnosticPage.h"
#include "KvDisplayEx.h"
#include "KvPropertySheet.h"

using P = KvDiagnosticPage;

namespace {

// Column numbers of the page's list. Column 0 holds each row's label (row 9 reads "Resent Request
// Count"), and these are the value columns the test reads; row 0 under VALID and INVALID is
// checked against the good and bad image counts.
constexpr int VALID = 1;
constexpr int INVALID = 2;
constexpr int MISCELLANEOUS = 3;

// The simulator's stream totals as it prints them when it stops; all three stay zero when its
// output has no such line.
struct SimStream {
    uint64_t m_nFrames = 0;
    uint64_t m_nDropped = 0;
    uint64_t m_nResent = 0;
};

// Stops the simulator and reads what its stream did.
SimStream StopAndRead(SimKvsim& sim) {
    SimStream stream;
    // SIGINT first, then the wait for "stopped by signal", so the output already holds the final
    // stream line when it is searched.
    EXPECT_TRUE(sim.m_Child.Signal(SIGINT));
    EXPECT_TRUE(sim.m_Child.WaitForOutput("stopped by signal", std::chrono::seconds(20)));
    // The packet total is matched but not captured, so a match gives exactly four submatches: the
    // whole line plus frames, dropped and resent.
    std::smatch m;
    const std::string& out = sim.m_Child.Output();
    EXPECT_TRUE(std::regex_search(
        out, m, std::regex(R"(stream frames (\d+) packets \d+ dropped (\d+) resent (\d+))")))
        << out;
    // A failed search leaves the match empty, so the zeroed totals are returned and only the
    // EXPECT above reports it.
    if (m.size() == 4) {
        stream = {std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3])};
    }
    return stream;
}

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class KvDiagnosticPageTest : public KvConnectedAppFixture {
protected:
    void StartDiagnostics() {
        StartApp({KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
                  KvMakePageEntry<KvDiagnosticPage>(KvPageRole::Diagnostic)});
        // Null if the page in the diagnostic role is not a KvDiagnosticPage; the assert stops the
        // helper there.
        m_pPage = dynamic_cast<KvDiagnosticPage*>(m_pApp->GetPage(KvPageRole::Diagnostic));
        ASSERT_NE(m_pPage, nullptr);
    }
    QString Text(int id) const { return KvFindControl<QLabel>(m_pPage, id)->text(); }

    KvDiagnosticPage* m_pPage = nullptr;
};

}  // namespace

TEST_F(KvDiagnosticPageTest, CountsUnderLossAgreeWithTheSimulatorAndGoIntoTheReport) {
    SimKvsim sim("127.0.152.1", {"--gige", "--drop", "3"});
    StartDiagnostics();
    Connect("127.0.152.1", true);
    // A channel the acquisition left grabbing and showing is taken over by
    // the page, and the display window goes.
    DeviceSet* set = m_pApp->GetDeviceSet();
    // Grabbing and an open display channel on channel 0 give the page something to take over when
    // it is shown.
    ASSERT_EQ(set->SetupBuffer(*m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    ASSERT_EQ(set->StartGrabbing(0, *m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    m_pApp->MakeDisplay();
    KvDisplayEx& display = *m_pApp->GetDisplay();
    ASSERT_EQ(display.CreateDisplayWindow("Display", 0, 0, 320, 240), KvCode::OK);
    ASSERT_EQ(display.OpenChannel(0, m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Diagnostic));
    EXPECT_FALSE(set->IsGrabbing(0));
    EXPECT_FALSE(display.IsChannelOpen(0));
    EXPECT_FALSE(display.IsDisplayWindowOpen());

    // Before any run the two labels show their headings instead of counts.
    EXPECT_EQ(Text(P::ID_ERROR_COUNT), "Errors");
    EXPECT_EQ(Text(P::ID_MISSED_COUNT), "ID");
    EXPECT_EQ(Cell(m_pPage, P::ID_LIST, 9, 0), "Resent Request Count");
    EXPECT_EQ(Cell(m_pPage, P::ID_LIST, 13, 0), "Average Rate (fps)");
    // Save, both list buttons and Stop stay disabled until the first Start.
    for (const int id : {P::ID_SAVE, P::ID_SHOW_ERRORS, P::ID_SHOW_MISSED, P::ID_STOP}) {
        EXPECT_FALSE(KvIsEnabled(m_pPage, id)) << id << " before the first Start";
    }
    ASSERT_TRUE(KvClick(m_pPage, P::ID_START));
    EXPECT_FALSE(KvIsEnabled(m_pPage, P::ID_START));
    EXPECT_TRUE(KvIsEnabled(m_pPage, P::ID_SAVE));
    // The list follows the run on its own.
    EXPECT_TRUE(KvPumpUntil([&] { return Cell(m_pPage, P::ID_LIST, 0, VALID).toInt() >= 30; }))
        << Cell(m_pPage, P::ID_LIST, 0, VALID).toStdString();
    // Row 12's value cell is filled once the run has gone on for a while.
    EXPECT_NE(Cell(m_pPage, P::ID_LIST, 12, MISCELLANEOUS), "");
    ASSERT_TRUE(KvClick(m_pPage, P::ID_STOP));
    EXPECT_FALSE(m_pPage->IsRunning());
    EXPECT_TRUE(KvIsEnabled(m_pPage, P::ID_START));

    // The counts are read after Stop, so they no longer change while they are compared with the
    // simulator's totals.
    const DiagnosticCounts counts = m_pPage->Thread().GetCounts();
    const SimStream stream = StopAndRead(sim);
    namespace C = DiagnosticCounter;
    // Each figure adds the good-image and bad-image counters together; resentSeen also counts the
    // resends that came without a request.
    const uint64_t images = counts.m_Good[C::COUNT] + counts.m_Bad[C::COUNT];
    const uint64_t recovered = counts.m_Good[C::EXPECTED_RESEND] + counts.m_Bad[C::EXPECTED_RESEND];
    const uint64_t lost = counts.m_Good[C::LOST_PACKET] + counts.m_Bad[C::LOST_PACKET];
    const uint64_t resentSeen =
        recovered + counts.m_Good[C::UNEXPECTED_RESEND] + counts.m_Bad[C::UNEXPECTED_RESEND];
    // Printed so that a failing comparison leaves both sides in the log.
    std::printf(
        "simulator: frames %llu dropped %llu resent %llu; page: images %llu recovered "
        "%llu lost %llu requests %u missed %zu\n",
        (unsigned long long)stream.m_nFrames, (unsigned long long)stream.m_nDropped,
        (unsigned long long)stream.m_nResent, (unsigned long long)images,
        (unsigned long long)recovered, (unsigned long long)lost,
        counts.m_Good[C::RESEND_REQUEST] + counts.m_Bad[C::RESEND_REQUEST],
        counts.m_Missing.size());
    // Every packet the simulator dropped in an image the page counted was
    // asked again and came back, or counts as lost; the simulator also
    // dropped in the images sent around the start and the stop.
    EXPECT_GT(recovered, 0u);
    // Bounds rather than equalities, because the simulator's totals also cover frames sent outside
    // the run. For example, with 50 packets dropped, 40 recovered plus 10 lost still passes, while
    // 41 plus 10 fails.
    EXPECT_LE(recovered + lost, stream.m_nDropped);
    EXPECT_LE(resentSeen, stream.m_nResent);
    // Each image counted, and each missing identifier, must stand for a frame the simulator sent.
    EXPECT_LE(images + counts.m_Missing.size(), stream.m_nFrames);

    // The list shows the counts of the run.
    EXPECT_EQ(Cell(m_pPage, P::ID_LIST, 0, VALID).toULongLong(), counts.m_Good[C::COUNT]);
    // After Stop the list and the two labels hold the same figures as the thread's counts.
    EXPECT_EQ(Cell(m_pPage, P::ID_LIST, 0, INVALID).toULongLong(), counts.m_Bad[C::COUNT]);
    EXPECT_EQ(Cell(m_pPage, P::ID_LIST, 6, VALID).toULongLong(), counts.m_Good[C::EXPECTED_RESEND]);
    EXPECT_EQ(Text(P::ID_ERROR_COUNT), QString::number(counts.m_Errors.size()));
    EXPECT_EQ(Text(P::ID_MISSED_COUNT), QString::number(counts.m_Missing.size()));

    // The report, through the page's file dialog.
    const QString report = Path("report.txt");
    // The handler picks the path and calls accept with a direct connection, so the dialog closes
    // inside the handler and the Save click returns with the file written.
    KvWhenModal([&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(report);
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    });
    ASSERT_TRUE(KvClick(m_pPage, P::ID_SAVE));
    const std::string text = ReadFile(report);
    // The saved file must equal DiagnosticReport of the same counts byte for byte; the two finds
    // below check single lines of it.
    EXPECT_EQ(text, DiagnosticReport(counts));
    EXPECT_NE(text.find("Good images: " + std::to_string(counts.m_Good[C::COUNT]) + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t ExpectedResendCount  : " +
                        std::to_string(counts.m_Good[C::EXPECTED_RESEND]) + "\n"),
              std::string::npos);
    // A folder that does not exist makes SaveReport return false and show its message.
    EXPECT_FALSE(m_pPage->SaveReport(Path("no such folder/report.txt")));
    EXPECT_EQ(Texts().back(), "Could not create file!");

    // The two lists.
    KvWhenModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Missing Image Identifiers");
        auto* list = KvFindControl<QTreeWidget>(dialog, P::ID_LIST);
        EXPECT_EQ(list->headerItem()->text(0), "ID");
        EXPECT_EQ(static_cast<size_t>(list->topLevelItemCount()), counts.m_Missing.size());
        dialog->accept();
    });
    ASSERT_TRUE(KvClick(m_pPage, P::ID_SHOW_MISSED));
    KvWhenModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Error Types");
        auto* list = KvFindControl<QTreeWidget>(dialog, P::ID_LIST);
        EXPECT_EQ(list->headerItem()->text(0), "Error type");
        EXPECT_EQ(list->headerItem()->text(1), "Count");
        EXPECT_EQ(static_cast<size_t>(list->topLevelItemCount()), counts.m_Errors.size());
        dialog->accept();
    });
    ASSERT_TRUE(KvClick(m_pPage, P::ID_SHOW_ERRORS));
}

// Same page against kvsim's default camera, with no packet loss.
TEST_F(KvDiagnosticPageTest, TheKovraCameraRunsUntilThePageIsLeft) {
    SimKvsim sim("127.0.152.2");
    StartDiagnostics();
    Connect("127.0.152.2", false);
    ASSERT_NE(m_pApp->GetDeviceSet()->camera(), nullptr);
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Diagnostic));
    ASSERT_TRUE(KvClick(m_pPage, P::ID_START));
    // Waits until the run has counted at least three good images.
    EXPECT_TRUE(KvPumpUntil([&] { return m_pPage->Thread().GetCounts().m_Good[0] >= 3; }));
    // Leaving the page ends the run; the counts stay until the next Start.
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Connection));
    // Leaving the page stopped the run, but its counts are still there to read.
    EXPECT_FALSE(m_pPage->IsRunning());
    const uint32_t good = m_pPage->Thread().GetCounts().m_Good[0];
    EXPECT_GE(good, 3u);
    EXPECT_TRUE(m_pPage->Thread().GetCounts().m_Errors.empty());
    // A disconnect while a run goes on ends it before the device goes.
    ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Diagnostic));
    ASSERT_TRUE(KvClick(m_pPage, P::ID_START));
    // Deleting the device set during a run stops it, and Start stays disabled while there is no
    // device.
    m_pApp->DeleteDeviceSet();
    EXPECT_FALSE(m_pPage->IsRunning());
    EXPECT_FALSE(KvIsEnabled(m_pPage, P::ID_START));
}
