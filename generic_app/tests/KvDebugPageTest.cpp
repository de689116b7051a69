// The Debug page of Tessary against kvsim's ZE Redeze with a Kovra camera:
// a register of the device read and written, a camera parameter read and
// written, the host's adapter (loopback here) read and dumped; its log and
// Find; its commands without a device. Addresses 127.0.171.10 to .19.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include "KvDebugPage.h"
#include "KvDebugPanels.h"
#include "KvSettings.h"
#include "SimKvsim.h"
#include "TessaryFixture.h"

namespace {

// Each value is its entry's index in the page's command combo box, so Choose passes it straight to
// setCurrentIndex. If the enum and the combo's order ever differ, every test picks the wrong
// command.
enum Command { DEVICE_REGISTER, STATUS_DUMP, CAMERA_ACCESS, PARAMETER_ACCESS };

// Each test starts the app with or without the Debug page and connects through Connect where it
// needs a device. It then picks a command with Choose, fills the panel that is shown and reads
// back what Execute logged.
class KvDebugPageTest : public TessaryFixture {
protected:
    void StartWithDebugPage() {
        // "Debug Interface" at 1 makes the app build the Debug page. "ShowTips" at 1 keeps
        // KvShowGenApiNoticeIfNeeded from opening its modal notice during Connect.
        Store("Debug Interface", 1);
        Store("ShowTips", 1);
        StartApp();
        m_pDebug = dynamic_cast<KvDebugPage*>(m_pApp->GetPage(KvPageRole::Debug));
        ASSERT_NE(m_pDebug, nullptr);
    }

    void Connect(const char* ip) {
        // A non-null device set after the click is the proof of connection. The Debug page is
        // shown last, because Panel() finds its panel by visibility.
        Detect(ip);
        ASSERT_TRUE(KvClick(m_pPage, KvDeviceDlg::ID_CONNECT));
        ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
        ASSERT_TRUE(m_pApp->ShowPage(KvPageRole::Debug));
    }

    void Choose(Command command) {
        KvFindControl<QComboBox>(m_pDebug, KvDebugPage::ID_COMMAND)->setCurrentIndex(command);
    }
    // The panels number their controls each on its own: they are looked
    // for in the panel shown.
    QWidget* Panel() const {
        for (KvDebugPanel* panel : m_pDebug->findChildren<KvDebugPanel*>()) {
            // isVisibleTo asks whether the panel would be visible once the page is, so the check
            // holds even when the top window is not on screen.
            if (panel->isVisibleTo(m_pDebug)) {
                return panel;
            }
        }
        // The page itself is returned so that callers still get a parent to search; the failure
        // has already been recorded.
        ADD_FAILURE() << "no panel is shown";
        return m_pDebug;
    }
    void ChooseIn(int comboId, int entry) {
        KvFindControl<QComboBox>(Panel(), comboId)->setCurrentIndex(entry);
    }
    void Type(int id, const QString& text) { ASSERT_TRUE(KvType(Panel(), id, text)); }
    void Check(int id, bool on = true) { KvFindControl<QCheckBox>(Panel(), id)->setChecked(on); }
    QString Text(int id) const { return KvFindControl<QLineEdit>(Panel(), id)->text(); }

    // Runs the chosen command; the lines it logged.
    QStringList Execute() {
        // The log is emptied first, so the returned lines are only this command's output.
        m_pDebug->findChild<QListWidget*>()->clear();
        EXPECT_TRUE(KvClick(m_pDebug, KvDebugPage::ID_EXECUTE));
        return m_pDebug->LogLines();
    }

    KvDebugPage* m_pDebug = nullptr;
};

}  // namespace

TEST_F(KvDebugPageTest, ThePageIsTheLastOneOnlyWhileTheSettingAsksForIt) {
    // Without the setting there is no Debug page. EndApp comes before the restart so the new store
    // value is read.
    StartApp();
    EXPECT_EQ(m_pApp->GetPage(KvPageRole::Debug), nullptr);
    // Connection, Acquisition, Image Saving and Diagnostic.
    EXPECT_EQ(m_pApp->GetSheet()->GetPageCount(), 4);
    EndApp();
    StartWithDebugPage();
    const int count = m_pApp->GetSheet()->GetPageCount();
    EXPECT_EQ(count, 5);
    EXPECT_EQ(m_pApp->GetSheet()->GetPage(count - 1)->GetCaption(), "Debug");
}

TEST_F(KvDebugPageTest, WithoutADeviceTheCommandsSaySoAndABadRangeDoesNothing) {
    StartWithDebugPage();
    for (const Command command : {DEVICE_REGISTER, STATUS_DUMP, CAMERA_ACCESS, PARAMETER_ACCESS}) {
        Choose(command);
        // Every command gives the same single line when no device is connected; streaming command
        // prints its enum number on failure.
        EXPECT_EQ(Execute(), QStringList{"Not connected..."}) << command;
    }
    Choose(STATUS_DUMP);
    Check(KvDebugStatusDlg::ID_MEMORY);
    Type(KvDebugStatusDlg::ID_ADDRESS, "xyz");
    // The memory dump logs nothing here, not even the " Generic Memory Dump:" header that every
    // valid range produces.
    EXPECT_EQ(Execute(), QStringList{}) << "an address that is no number does nothing at all";
}

TEST_F(KvDebugPageTest, ARegisterOfTheDeviceIsWrittenAndReadBack) {
    SimKvsim sim("127.0.171.10", {"--model", "VKR-Q2"});
    StartWithDebugPage();
    Connect("127.0.171.10");
    Choose(CAMERA_ACCESS);
    // The read-back field starts at zero, shown as eight hex digits.
    EXPECT_EQ(Text(KvDebugCameraDlg::ID_READ), "00000000");
    ChooseIn(KvDebugCameraDlg::ID_COMMAND, 1);  // Register Write
    Type(KvDebugCameraDlg::ID_ADDRESS, "938");  // the heartbeat timeout
    // The fields take hex, for example 0x4e20, which is 20000, and the log pads both address and
    // data to eight digits.
    Type(KvDebugCameraDlg::ID_WRITE, "4e20");
    EXPECT_EQ(Execute(), QStringList{"Device register write: 00000938   data: 00004e20"});
    ChooseIn(KvDebugCameraDlg::ID_COMMAND, 0);  // Register Read
    // The write field is zeroed before the read, so the 00004e20 that is shown must have come from
    // the device and not from the typed text.
    Type(KvDebugCameraDlg::ID_WRITE, "0");
    EXPECT_EQ(Execute(), QStringList{"Device register read: 00000938   data: 00004e20"});
    EXPECT_EQ(Text(KvDebugCameraDlg::ID_READ), "00004e20");

    // An address near the top of the space fails to read. The error line replaces the data line;
    // it is not added to it.
    Type(KvDebugCameraDlg::ID_ADDRESS, "fffffff0");
    EXPECT_EQ(Execute(), QStringList{"Device register read error..."});

    // Shown again, the panel's read-back starts over.
    Choose(STATUS_DUMP);
    Choose(CAMERA_ACCESS);
    EXPECT_EQ(Text(KvDebugCameraDlg::ID_READ), "00000000");
}

TEST_F(KvDebugPageTest, ACameraParameterIsWrittenAndReadByName) {
    SimKvsim sim("127.0.171.11", {"--model", "VKR-Q2"});
    StartWithDebugPage();
    Connect("127.0.171.11");
    Choose(PARAMETER_ACCESS);
    // Parameters are addressed by name. Combo entry 1 writes and entry 0 reads, and data is padded
    // like register data, so 3e8 becomes 000003e8.
    Type(KvDebugParameterDlg::ID_NAME, "Shutter Time");
    ChooseIn(KvDebugParameterDlg::ID_COMMAND, 1);
    Type(KvDebugParameterDlg::ID_WRITE, "3e8");
    EXPECT_EQ(Execute(), QStringList{"Camera Parameter write: Shutter Time   data: 000003e8"});
    ChooseIn(KvDebugParameterDlg::ID_COMMAND, 0);
    EXPECT_EQ(Execute(), QStringList{"Camera Parameter read: Shutter Time   data: 000003e8"});
    EXPECT_EQ(Text(KvDebugParameterDlg::ID_READ), "000003e8");
    Type(KvDebugParameterDlg::ID_NAME, "No Such Parameter");
    EXPECT_EQ(Execute(), QStringList{"Camera Parameter read error..."});
}

TEST_F(KvDebugPageTest, TheAdapterThatReachesTheDeviceIsReadAndDumped) {
    SimKvsim sim("127.0.171.12", {"--model", "VKR-Q2"});
    StartWithDebugPage();
    Connect("127.0.171.12");

    Choose(DEVICE_REGISTER);
    ChooseIn(KvDebugPciDlg::ID_COMMAND, 1);   // PCI Read
    Type(KvDebugPciDlg::ID_ADDRESS, "5404");  // RAH: the address is valid
    EXPECT_EQ(Execute(), QStringList{"PCI memory read - Reg: 00005404   Data: 80000000"});
    EXPECT_EQ(Text(KvDebugPciDlg::ID_READ), "80000000");
    ChooseIn(KvDebugPciDlg::ID_COMMAND, 2);  // MDI Read: no PHY from user space
    Type(KvDebugPciDlg::ID_WRITE, "1234");
    // The MDI read fails, and the read field then shows the typed word, padded to 00001234.
    EXPECT_EQ(Execute(), QStringList{"Ethernet MDI read - Error!"});
    EXPECT_EQ(Text(KvDebugPciDlg::ID_READ), "00001234") << "the word keeps what was written";
    Check(KvDebugPciDlg::ID_DUMP_PCI);
    // While dump-all is checked the command combo is disabled, and unchecking it enables the combo
    // again.
    EXPECT_FALSE(KvIsEnabled(Panel(), KvDebugPciDlg::ID_COMMAND));
    Check(KvDebugPciDlg::ID_DUMP_PCI, false);
    EXPECT_TRUE(KvIsEnabled(Panel(), KvDebugPciDlg::ID_COMMAND));

    Choose(STATUS_DUMP);
    Check(KvDebugStatusDlg::ID_REGISTERS);
    QStringList lines = Execute();
    ASSERT_EQ(lines.size(), 1 + 48);
    EXPECT_EQ(lines[0], " Ethernet Chip Dump Registers:");
    EXPECT_EQ(lines[1], "  CTRL register read error or not supported...");
    EXPECT_EQ(lines[12], "  PBA register read error or not supported...");
    EXPECT_EQ(lines[13], "  IMS register read error or not supported...") << "ICR, ICS unread";
    EXPECT_EQ(lines[14], "  RCTL register read error or not supported...") << "IMC unread";
    EXPECT_TRUE(lines.contains("  0x00005404: 0x80000000 (RAH)"));

    Check(KvDebugStatusDlg::ID_REGISTERS, false);
    Check(KvDebugStatusDlg::ID_STATISTICS);
    lines = Execute();
    // One header line plus 55 statistics lines, and GPRC must appear on exactly one of them, at
    // offset 0x00004074.
    ASSERT_EQ(lines.size(), 1 + 55);
    EXPECT_EQ(lines[0], " Ethernet Chip Dump Statistics:");
    // The device's answers came in through loopback: its count of good
    // packets received is not 0.
    const QStringList received = lines.filter("(GPRC)");
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0].startsWith("  0x00004074: 0x")) << received[0].toStdString();
    EXPECT_NE(received[0], "  0x00004074: 0x00000000 (GPRC)");
    EXPECT_TRUE(lines.contains("  SYMERRS register read error or not supported..."));

    Check(KvDebugStatusDlg::ID_STATISTICS, false);
    Check(KvDebugStatusDlg::ID_PHY);
    lines = Execute();
    // One header line plus 21 PHY register lines, with EPSSTAT as the last one.
    ASSERT_EQ(lines.size(), 1 + 21);
    EXPECT_EQ(lines[0], " Ethernet Chip Dump PHY Registers:");
    EXPECT_EQ(lines[21], "  EPSSTAT register read error or not supported...");
}

// Address and length are hex, and the length is in bytes rounded up to whole 4-byte words. For
// example, 1000 with 10 covers 16 bytes, so four words from 00001000 to 0000100c. A length of f
// covers 15 bytes, which rounds up to the same four words. A length of 0 gives the header alone.
TEST_F(KvDebugPageTest, TheGenericMemoryDumpCoversItsRangeInWords) {
    SimKvsim sim("127.0.171.13", {"--model", "VKR-Q2"});
    StartWithDebugPage();
    Connect("127.0.171.13");
    Choose(STATUS_DUMP);
    Check(KvDebugStatusDlg::ID_MEMORY);
    const struct {
        const char* m_pAddress;
        const char* m_pLength;
        QStringList m_Addresses;
    } cases[] = {
        {"1000", "10", {"00001000", "00001004", "00001008", "0000100c"}},
        {"1000", "0", {}},
        {"5400", "8", {"00005400", "00005404"}},
        // The last word of the address space ends the dump: a range past it
        // neither wraps round to nothing nor runs on from 0 for ever.
        {"fffffffc", "10", {"fffffffc"}},
        {"fffffff0", "f", {"fffffff0", "fffffff4", "fffffff8", "fffffffc"}},
    };
    for (const auto& c : cases) {
        Type(KvDebugStatusDlg::ID_ADDRESS, c.m_pAddress);
        Type(KvDebugStatusDlg::ID_LENGTH, c.m_pLength);
        const QStringList lines = Execute();
        ASSERT_EQ(lines.size(), 1 + c.m_Addresses.size()) << c.m_pAddress << "+" << c.m_pLength;
        EXPECT_EQ(lines[0], " Generic Memory Dump:");
        for (int i = 0; i < c.m_Addresses.size(); ++i) {
            // Each word must give either its value or its own error line, because not every
            // address on the host's adapter can be read.
            EXPECT_TRUE(lines[i + 1].startsWith("  0x" + c.m_Addresses[i] + ": 0x") ||
                        lines[i + 1] == "  Memory address 0x" + c.m_Addresses[i] +
                                            " read error or not supported...")
                << lines[i + 1].toStdString();
        }
    }
}

TEST_F(KvDebugPageTest, FindGoesOnFromTheSelectedLineAndWrapsAround) {
    StartWithDebugPage();
    // "Beta one" and "beta two" differ in case, so the cases below check matching in both
    // directions.
    for (const char* line : {"alpha", "Beta one", "gamma", "beta two", "delta"}) {
        m_pDebug->AddLogLine(line);
    }
    auto* log = m_pDebug->findChild<QListWidget*>();
    EXPECT_EQ(log->currentRow(), 4) << "the newest line is selected";
    const struct {
        int m_nSelected;
        const char* m_pText;
        int m_nFound;
    } cases[] = {
        {4, "BETA", 1},     // wraps round to the first match, whatever the case
        {1, "beta", 3},     // goes on after the selection
        {3, "beta", 1},     // and wraps again
        {-1, "alpha", 0},   // no selection: starts after line 0, comes back to it
        {2, "nowhere", 2},  // no match: the selection stays
        {2, "", 2},         // no text: nothing happens
    };
    for (const auto& c : cases) {
        // The selection is set again for each case, so no case depends on where the one before it
        // left off.
        log->setCurrentRow(c.m_nSelected);
        ASSERT_TRUE(KvType(m_pDebug, KvDebugPage::ID_FIND_TEXT, c.m_pText));
        ASSERT_TRUE(KvClick(m_pDebug, KvDebugPage::ID_FIND));
        EXPECT_EQ(log->currentRow(), c.m_nFound) << c.m_nSelected << " " << c.m_pText;
    }
    // Clear Log empties the list that LogLines reads.
    ASSERT_TRUE(KvClick(m_pDebug, KvDebugPage::ID_CLEAR_LOG));
    EXPECT_TRUE(m_pDebug->LogLines().isEmpty());
}
