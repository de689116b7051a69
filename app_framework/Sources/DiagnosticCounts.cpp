/*
 * Tallies the receive statistics of each finished image, tracks image identifiers to name those
 * that never arrived, and turns the totals into a text report. AddImage adds an image to the good
 * counters when its result is OK and to the bad ones otherwise, and also counts each other result
 * code on its own. DiagnosticIdTracker needs Restart before its first Next and keeps only the last
 * identifier seen. DiagnosticReport reads the two counter sets, the error counts and the missing
 * list.
 */
#include "DiagnosticCounts.h"

#include <cstdio>

#include "KvImageInfo.h"

namespace C = DiagnosticCounter;

void DiagnosticCounts::AddImage(KvResult result, const KvImageInfo& info) {
    if (result != KvCode::OK) {
        ++m_Errors[result];
    }
    Counters& set = result == KvCode::OK ? m_Good : m_Bad;
    ++set[C::COUNT];
    const uint32_t status = info.GetImageStatus();
    // The low five status bits feed the five counters from FRAME_OVERRUN on, one per bit: a status
    // of 0b101 adds 1 to FRAME_OVERRUN and to FRAME_OVERRUN + 2. Higher bits are ignored.
    for (size_t bit = 0; bit < 5; ++bit) {
        set[C::FRAME_OVERRUN + bit] += (status >> bit) & 1;
    }
    set[C::EXPECTED_RESEND] += info.GetExpectedResendCount();
    set[C::IGNORED_PACKET] += info.GetIgnoredPacketCount();
    set[C::LOST_PACKET] += info.GetLostPacketCount();
    set[C::RESEND_REQUEST] += info.GetResendRequestCount();
    set[C::START_PACKET] += info.GetStartPacketCount();
    set[C::UNEXPECTED_RESEND] += info.GetUnexpectedResendCount();
}

void DiagnosticIdTracker::Restart(bool skipZero, uint32_t divisor) {
    m_bFirst = true;
    m_nLast = 0;
    m_bSkipZero = skipZero;
    // A divisor of 0 becomes 1, so Next never divides by zero. m_bFirst makes the next identifier
    // a baseline that names no gap.
    m_nDivisor = divisor == 0 ? 1 : divisor;
}

void DiagnosticIdTracker::Next(uint32_t imageId, std::deque<uint32_t>& missing) {
    // With a divisor of 32, identifier 96 becomes 3 before truncation to 16 bits.
    const auto id = static_cast<uint16_t>(imageId / m_nDivisor);
    // Counted in 16 bits: after 65535 comes 0 (or 1 where 0 is never used).
    // A step of less than half the circle forward is a gap, so the images
    // lost just before a wrap are named too; a larger one is an identifier
    // that went back (a restarted camera, a late image), which names none.
    const auto forward = static_cast<uint16_t>(id - m_nLast);
    // Example with skipZero: last 65534 and new id 1 give forward 3, so 65535 is named, 0 is
    // skipped, and the loop stops at 1. A repeated identifier gives forward 0 and names nothing.
    // In every case the new id becomes the baseline.
    if (!m_bFirst && forward != 0 && forward < 0x8000) {
        for (auto expected = static_cast<uint16_t>(m_nLast + 1); expected != id; ++expected) {
            if (expected != 0 || !m_bSkipZero) {
                missing.push_back(expected);
            }
        }
    }
    m_bFirst = false;
    m_nLast = id;
}

namespace {

// Prints the twelve counters in index order under fixed labels, the first beside the title. Text
// beyond the 1024-byte block is cut by snprintf.
void AppendSet(std::string& text, const char* title, const DiagnosticCounts::Counters& c) {
    char block[1024];
    std::snprintf(block, sizeof block,
                  "%s: %lu\n\t FrameOverrun         : %lu\n\t GrabberFIFOOverrun   : %lu\n"
                  "\t ImageDropped         : %lu\n\t PartialLineMissing   : %lu\n"
                  "\t FullLineMissing      : %lu\n\t ExpectedResendCount  : %lu\n"
                  "\t IgnoredPacketCount   : %lu\n\t LostPacketCount      : %lu\n"
                  "\t ResendRequestCount   : %lu\n\t StartPacketCount     : %lu\n"
                  "\t UnexpectedResendCount: %lu\n",
                  title, static_cast<unsigned long>(c[0]), static_cast<unsigned long>(c[1]),
                  static_cast<unsigned long>(c[2]), static_cast<unsigned long>(c[3]),
                  static_cast<unsigned long>(c[4]), static_cast<unsigned long>(c[5]),
                  static_cast<unsigned long>(c[6]), static_cast<unsigned long>(c[7]),
                  static_cast<unsigned long>(c[8]), static_cast<unsigned long>(c[9]),
                  static_cast<unsigned long>(c[10]), static_cast<unsigned long>(c[11]));
    text += block;
    text += '\n';
}

}  // namespace

// The error and missing-identifier sections appear only when not empty, but the blank separator
// after each is always added.
std::string DiagnosticReport(const DiagnosticCounts& counts) {
    std::string text;
    AppendSet(text, "Good images", counts.m_Good);
    AppendSet(text, "Bad images", counts.m_Bad);
    if (!counts.m_Errors.empty()) {
        text += "Encountered errors:\n";
        for (const auto& [code, images] : counts.m_Errors) {
            text += "\t" + std::string(TessaryStatusMessage(code)) + ": " + std::to_string(images) +
                    "\n";
        }
    }
    text += '\n';
    if (!counts.m_Missing.empty()) {
        text += "Missed Image IDs:\n";
        for (const uint32_t id : counts.m_Missing) {
            text += "\t" + std::to_string(id) + "\n";
        }
    }
    text += '\n';
    return text;
}
