#pragma once
// What the diagnostic acquisition adds up: for good and for bad images apart,
// the images and the status bits and packet counters the receiver reported
// with each; how many bad images each result code ended; and the
// identifiers of the images that never arrived. Plain values: the diagnostic
// thread keeps them under its lock, the page and the report read copies.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "KvResultCodes.h"

class KvImageInfo;

// The twelve counters of one set, in the order of the page's list rows.
namespace DiagnosticCounter {
inline constexpr size_t COUNT = 0;
inline constexpr size_t FRAME_OVERRUN = 1;
inline constexpr size_t GRABBER_FIFO_OVERRUN = 2;
inline constexpr size_t IMAGE_DROPPED = 3;
inline constexpr size_t PARTIAL_LINE_MISSING = 4;
inline constexpr size_t FULL_LINE_MISSING = 5;
inline constexpr size_t EXPECTED_RESEND = 6;
inline constexpr size_t IGNORED_PACKET = 7;
inline constexpr size_t LOST_PACKET = 8;
inline constexpr size_t RESEND_REQUEST = 9;
inline constexpr size_t START_PACKET = 10;
inline constexpr size_t UNEXPECTED_RESEND = 11;
inline constexpr size_t SIZE = 12;
}  // namespace DiagnosticCounter

struct DiagnosticCounts {
    using Counters = std::array<uint32_t, DiagnosticCounter::SIZE>;

    Counters m_Good{};
    Counters m_Bad{};
    std::map<uint32_t, uint32_t> m_Errors;  // result code of bad images -> images
    std::deque<uint32_t> m_Missing;         // identifiers, in the order they were missed

    // One completed image: its result code (0 is a good image) and what the
    // receiver reported about it.
    void AddImage(KvResult result, const KvImageInfo& info);
};

// Follows the identifiers of consecutive images as the stream numbers them
// (16 bits) and names those that were skipped.
class DiagnosticIdTracker {
public:
    // A new run. skipZero: the stream never uses identifier 0, so a wrap
    // passes over it. divisor: the device counts that many identifiers per
    // image (0 and 1: identifiers are used as they are).
    void Restart(bool skipZero, uint32_t divisor);
    // The next image's identifier: every identifier between the last one and
    // this one goes to missing. The first image of a run and an identifier
    // that went back add nothing.
    void Next(uint32_t imageId, std::deque<uint32_t>& missing);

private:
    bool m_bFirst = true;
    uint16_t m_nLast = 0;
    bool m_bSkipZero = false;
    uint32_t m_nDivisor = 1;
};

// The report the page saves: the good set, the bad set, the error codes and
// the missed identifiers, as the text file holds them.
std::string DiagnosticReport(const DiagnosticCounts& counts);
