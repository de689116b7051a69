// What a typed line and the camera's reply mean for the panels and the
// status line.
#include <gtest/gtest.h>

#include "KovraTerminalCommand.h"

// The mnemonic is lowercased and keeps an index such as sao's tap. For a set command the value is
// the typed line's last word. For a query it is the reply after the echo and its CR LF, or after
// the ':' when a warning line came first. Error, help, reset-prompt and unknown lines leave both
// fields empty.
TEST(KovraTerminalCommand, FindsTheSettingAndItsValue) {
    const struct {
        const char* m_pLine;
        const char* m_pReply;
        const char* m_pMnemonic;
        const char* m_pValue;
    } cases[] = {
        {"sst 2500", "sst 2500\r\nOK\r\n:", "sst", "2500"},
        {"SST 2500", "", "sst", "2500"},
        {"sao 1 20", "", "sao 1", "20"},
        {"gst", "gst\r\n1500\r\n:", "gst", "1500\r\n:"},
        // No echo: the answer starts two characters in.
        {"gfr", "\r\n30\r\n:", "gfr", "30\r\n:"},
        // A warning came before the answer.
        {"gli", "\r\nWarning set - High temperature\r\n\r\n:200", "gli", "200"},
        // Lines that set nothing a panel shows.
        {"sst 99999999", "Error: out of range", "", ""},
        {"h sst", "help text", "", ""},
        {"rc", "Reset camera (y/n)?", "", ""},
        {"xyz", "", "", ""},
    };
    for (const auto& c : cases) {
        const KovraTerminalCommand command = KovraParseTerminalCommand(c.m_pLine, c.m_pReply);
        EXPECT_EQ(command.m_sMnemonic, c.m_pMnemonic) << c.m_pLine;
        EXPECT_EQ(command.m_sValue, c.m_pValue) << c.m_pLine;
    }
    // A typed run sets m_bRunSeen, even with an empty reply.
    EXPECT_TRUE(KovraParseTerminalCommand("run", "").m_bRunSeen);
}

// A shutter write refreshes exposure only, a trigger write speed only, and a frame rate write
// both. A query refreshes nothing, and lfu asks for everything.
TEST(KovraTerminalCommand, SaysWhichStatusRefreshIsDue) {
    const auto parse = [](const char* line) { return KovraParseTerminalCommand(line, ""); };
    EXPECT_TRUE(parse("sst 100").AffectsExposure());
    EXPECT_FALSE(parse("sst 100").AffectsSpeed());
    EXPECT_TRUE(parse("str 1").AffectsSpeed());
    EXPECT_FALSE(parse("str 1").AffectsExposure());
    EXPECT_TRUE(parse("sfr 30").AffectsSpeed());
    EXPECT_TRUE(parse("sfr 30").AffectsExposure());
    EXPECT_FALSE(parse("gst").AffectsExposure());
    EXPECT_TRUE(parse("lfu 1").ChangesEverything());
}

// The speed text drops the reply's padding and trailing prompt, so "  29.97 :" becomes 29.97,
// while exposure is shown with two decimals.
TEST(KovraTerminalCommand, StatusTexts) {
    EXPECT_EQ(KovraSpeedStatusText("  29.97 :"), "Speed: 29.97 fps");
    EXPECT_EQ(KovraSpeedStatusText("30"), "Speed: 30 fps");
    EXPECT_EQ(KovraExposureStatusText("2500"), "Exposure: 2500.00 uSec");
}
