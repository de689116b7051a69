/*
 * Tests KovraReceiveConsoleText, which reads console text through a KovraByteReceiver until a read
 * comes back short, and strips some escape sequences from it. The Line fake hands out a fixed byte
 * string, counts its reads, and answers TIMEOUT when it cannot fill a request. Received runs one
 * string through a fresh Line.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "KovraConsoleText.h"

namespace {

// A line that delivers the given bytes, then stays silent. Each read may stop
// early, as a serial line does when a piece has not arrived yet.
struct Line {
    std::deque<uint8_t> m_Bytes;
    size_t m_nReads = 0;
    explicit Line(const std::string& bytes) : m_Bytes(bytes.begin(), bytes.end()) {}
    KovraByteReceiver Receiver() {
        // Each call must use KOVRA_SILENCE_MS. A read that fills the whole buffer answers OK; a
        // short read answers TIMEOUT with size cut to the bytes delivered, so an empty deque gives
        // size 0.
        return [this](uint8_t* buffer, uint32_t& size, uint32_t timeoutMs) -> KvResult {
            EXPECT_EQ(timeoutMs, KOVRA_SILENCE_MS);
            ++m_nReads;
            uint32_t n = 0;
            while (n < size && !m_Bytes.empty()) {
                buffer[n++] = m_Bytes.front();
                m_Bytes.pop_front();
            }
            const bool complete = n == size;
            size = n;
            return complete ? KvCode::OK : KvCode::TIMEOUT;
        };
    }
};

std::string Received(const std::string& bytes) {
    Line line(bytes);
    return KovraReceiveConsoleText(line.Receiver()).str();
}

}  // namespace

TEST(KovraConsoleText, EscapeSequencesAreDroppedAndCutOnesKept) {
    const std::string esc(1, '\x1b');
    struct Case {
        std::string in, out;
    };
    // Complete ESC-[ sequences are removed, as in the second and third cases, while ESC followed
    // by another byte or a sequence the input ends inside comes out unchanged. NUL bytes and empty
    // input pass through.
    const Case cases[] = {
        {"gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:", "gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:"},
        {"ab" + esc + "[2J;Hcd", "abcd"},
        {esc + "[0;1m" + esc + "[1234:", ":"},
        {"a" + esc + "xb", "a" + esc + "xb"},
        {"a" + esc, "a" + esc},
        {"a" + esc + "[12", "a" + esc + "[12"},
        {"a" + esc + "[", "a" + esc + "["},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Received(c.in), c.out);
    }
}

TEST(KovraConsoleText, ReadsUntilTheFirstSilence) {
    Line line("OK\r\n");
    line.m_Bytes.push_back('\r');
    EXPECT_EQ(KovraReceiveConsoleText(line.Receiver()), "OK\r\n\r");
    // The five bytes of "OK\r\n\r" take five reads, and a sixth finds nothing, which ends the
    // text.
    EXPECT_EQ(line.m_nReads, 6u) << "one read per byte and one that finds the silence";
}
