// The diagnostic page's arithmetic without a device: which identifiers count
// as missed, what a completed image adds, and the report's exact text.
#include <gtest/gtest.h>

#include "DiagnosticCounts.h"
#include "KvImageInfo.h"

namespace {

// A fresh tracker is restarted with the case's settings and fed every identifier in order. All
// gaps collect into one deque, in the order they were found.
std::deque<uint32_t> Missed(const std::vector<uint32_t>& ids, bool skipZero, uint32_t divisor) {
    DiagnosticIdTracker tracker;
    tracker.Restart(skipZero, divisor);
    std::deque<uint32_t> missing;
    for (const uint32_t id : ids) {
        tracker.Next(id, missing);
    }
    return missing;
}

}  // namespace

// Worked cases. With divisor 4, the ids 20, 24 and 36 count as 5, 6 and 9, so 7 and 8 are missed.
// When 0 is skipped, 65535 followed by 1 loses nothing. When 0 is used, 65534 followed by 1 loses
// 65535 and 0. The last case shows that only the low 16 bits are reported.
TEST(DiagnosticIdTracker, NamesTheIdentifiersThatNeverArrived) {
    const struct {
        const char* m_pCase;
        std::vector<uint32_t> m_Ids;
        bool m_bSkipZero;
        uint32_t m_nDivisor;
        std::deque<uint32_t> m_Missed;
    } cases[] = {
        {"a gap", {5, 6, 9}, false, 1, {7, 8}},
        {"the first image of a run", {40, 41}, false, 1, {}},
        {"a decreasing identifier", {10, 3, 4}, false, 1, {}},
        {"a repeated identifier", {10, 10, 11}, false, 1, {}},
        {"a wrap that skips 0", {65534, 65535, 1}, true, 1, {}},
        {"a wrap that uses 0", {65534, 1}, false, 1, {65535, 0}},
        {"a wrap past a lost 65535", {65534, 2}, true, 1, {65535, 1}},
        {"counted per image", {20, 24, 36}, false, 4, {7, 8}},
        {"wider than 16 bits", {0x10005, 0x10008}, false, 1, {6, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Missed(c.m_Ids, c.m_bSkipZero, c.m_nDivisor), c.m_Missed) << c.m_pCase;
    }
}

// The first of the twelve counters is the image count. Next come the five status flags in report
// order, from FrameOverrun to FullLineMissing, and then the six packet counters. The two TIMEOUT
// images go to m_Bad and the OK image goes to m_Good.
TEST(DiagnosticCounts, AnImageAddsItsStatusBitsAndPacketCountersToItsSet) {
    DiagnosticCounts counts;
    KvImageInfo info;
    DriverSharedMemory& shared = *info.GetSharedMemory();
    // Bits 1, 2 and 4 are set, which gives counter positions 2, 3 and 5 in each image's set.
    shared.m_nImageStatus = 0b10110;  // FIFO overrun, image dropped, full line missing
    shared.m_nLostPacketCount = 3;
    shared.m_nResendRequestCount = 2;
    shared.m_nExpectedResendCount = 5;
    shared.m_nIgnoredPacketCount = 7;
    shared.m_nStartPacketCount = 1;
    shared.m_nUnexpectedResendCount = 4;
    counts.AddImage(KvCode::TIMEOUT, info);
    counts.AddImage(KvCode::TIMEOUT, info);
    counts.AddImage(KvCode::OK, info);
    // This is exactly the good set doubled, because the same info was added twice with a non-OK
    // code.
    const DiagnosticCounts::Counters bad{2, 0, 2, 2, 0, 2, 10, 14, 6, 4, 2, 8};
    const DiagnosticCounts::Counters good{1, 0, 1, 1, 0, 1, 5, 7, 3, 2, 1, 4};
    EXPECT_EQ(counts.m_Bad, bad);
    EXPECT_EQ(counts.m_Good, good);
    // Only non-OK codes are tallied here; the OK image leaves no entry.
    EXPECT_EQ(counts.m_Errors, (std::map<uint32_t, uint32_t>{{KvCode::TIMEOUT, 2}}));
}

TEST(DiagnosticReport, HoldsBothSetsThenTheErrorsAndMissedIdentifiers) {
    DiagnosticCounts counts;
    counts.m_Good = {12, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0};
    const std::string block =
        "\t FrameOverrun         : 0\n\t GrabberFIFOOverrun   : 0\n"
        "\t ImageDropped         : 0\n\t PartialLineMissing   : 0\n"
        "\t FullLineMissing      : 0\n\t ExpectedResendCount  : 0\n"
        "\t IgnoredPacketCount   : 0\n\t LostPacketCount      : %L\n"
        "\t ResendRequestCount   : %R\n\t StartPacketCount     : 0\n"
        "\t UnexpectedResendCount: 0\n";
    // Each block has exactly one %L and one %R, so each find/replace fills its single placeholder
    // with that set's lost and resend counts.
    auto set = [&](const std::string& title, const char* lost, const char* resend) {
        std::string text = title + "\n" + block;
        text.replace(text.find("%L"), 2, lost);
        text.replace(text.find("%R"), 2, resend);
        return text + "\n";
    };
    // The good block comes first, then the bad block. Each block ends with one extra blank line.
    const std::string sets = set("Good images: 12", "3", "3") + set("Bad images: 0", "0", "0");
    // Nothing went wrong: the two blocks and two empty lines.
    EXPECT_EQ(DiagnosticReport(counts), sets + "\n\n");

    // Errors are printed in the std::map's key order, not the order they were inserted, so ABORTED
    // comes before TIMEOUT here. Missed identifiers follow, one per tab-indented line.
    counts.m_Errors = {{KvCode::TIMEOUT, 2}, {KvCode::ABORTED, 1}};
    counts.m_Missing = {7, 8};
    EXPECT_EQ(DiagnosticReport(counts),
              sets + "Encountered errors:\n\t" + TessaryStatusMessage(KvCode::ABORTED) + ": 1\n\t" +
                  TessaryStatusMessage(KvCode::TIMEOUT) + ": 2\n\nMissed Image IDs:\n\t7\n\t8\n\n");
}
