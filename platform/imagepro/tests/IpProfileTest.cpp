// The host's ini file: read as the host's own tools write it, changed one
// line at a time without losing the rest.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "IpProfile.h"

namespace {

// Each test uses a per-process file in the temp folder, removed before and after the test, so
// every test starts with no file.
class IpProfileTest : public testing::Test {
protected:
    void SetUp() override {
        m_Path = std::filesystem::temp_directory_path() /
                 ("ip-profile-" + std::to_string(getpid()) + ".ini");
        std::filesystem::remove(m_Path);
    }
    void TearDown() override { std::filesystem::remove(m_Path); }

    void Write(const std::string& text) { std::ofstream(m_Path) << text; }
    std::string Text() const {
        std::ifstream file(m_Path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Reads through a buffer of size bytes, so a small size shows how values are cut to fit.
    std::string Get(const char* section, const char* key, const char* fallback = "none",
                    uint32_t size = 256) const {
        std::vector<char> buffer(size);
        IpGetProfileString(section, key, fallback, buffer.data(), size, m_Path.c_str());
        return buffer.data();
    }

    std::filesystem::path m_Path;
};

}  // namespace

// Section and key names match regardless of case. Blanks around the key and the value are trimmed,
// and enclosing double quotes are removed. CRLF line ends are read. Keys of other sections are not
// seen. With size 5 the value is cut to 4 characters plus the terminator.
TEST_F(IpProfileTest, ValuesAreFoundInTheirSectionWithoutRegardToCase) {
    Write(
        "; the host's settings\n"
        "[Other]\nConfig=wrong\n\n"
        "[Quenlo Technologies RD7040-CL(tm)]\r\n"
        "  device =  Camera 2  \r\n"
        "Config=\"/data/my config.xml\"\r\n"
        "[Later]\nDevice=wrong\n");
    EXPECT_EQ(Get("quenlo technologies rd7040-cl(TM)", "Device"), "Camera 2");
    EXPECT_EQ(Get("Quenlo Technologies RD7040-CL(tm)", "CONFIG"), "/data/my config.xml");
    EXPECT_EQ(Get("Quenlo Technologies RD7040-CL(tm)", "Missing", "Config.xml"), "Config.xml");
    EXPECT_EQ(Get("No Such Section", "Device", "Default"), "Default");
    EXPECT_EQ(Get("Quenlo Technologies RD7040-CL(tm)", "Device", "", 5), "Came");
}

TEST_F(IpProfileTest, AMissingFileGivesTheDefaults) {
    EXPECT_EQ(Get("Section", "Key", "Default"), "Default");
}

// A rewritten key keeps its line but takes the caller's spelling ("key"). A new key is appended at
// the end of its section. A new section goes at the end of the file, after a blank line.
TEST_F(IpProfileTest, WritesChangeOnlyTheirLineAndKeepEverythingElse) {
    Write("; kept comment\n[A]\nKey=1\nOther=x\n\n[B]\nKey=2\n");
    ASSERT_TRUE(IpWriteProfileString("a", "key", "changed", m_Path.c_str()));
    ASSERT_TRUE(IpWriteProfileString("B", "New", "added", m_Path.c_str()));
    ASSERT_TRUE(IpWriteProfileString("C", "Device", "Default", m_Path.c_str()));
    EXPECT_EQ(Text(),
              "; kept comment\n[A]\nkey=changed\nOther=x\n\n[B]\nKey=2\nNew=added\n\n"
              "[C]\nDevice=Default\n");
    EXPECT_EQ(Get("B", "Key"), "2");
}

TEST_F(IpProfileTest, AKeyAddedToASectionGoesBeforeTheBlankLinesThatEndIt) {
    Write("[A]\nKey=1\n\n[B]\nKey=2\n");
    ASSERT_TRUE(IpWriteProfileString("A", "Second", "s", m_Path.c_str()));
    EXPECT_EQ(Text(), "[A]\nKey=1\nSecond=s\n\n[B]\nKey=2\n");
}

// A value or section name with a newline, or a blank key name, is refused and leaves the file
// unchanged.
TEST_F(IpProfileTest, ValuesThatCouldNotBeReadBackAreRefused) {
    Write("[A]\nKey=1\n");
    EXPECT_FALSE(IpWriteProfileString("A", "Key", "two\nlines", m_Path.c_str()));
    EXPECT_FALSE(IpWriteProfileString("A\nB", "Key", "1", m_Path.c_str()));
    EXPECT_FALSE(IpWriteProfileString("A", " ", "1", m_Path.c_str()));
    EXPECT_EQ(Text(), "[A]\nKey=1\n");
}
