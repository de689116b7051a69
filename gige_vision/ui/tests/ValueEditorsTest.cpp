// The six editors on the small node map: what they show, what Apply writes,
// and what the user is told when the text or the write is refused.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "ErrorProvider.h"
#include "ExplorerFixture.h"
#include "KvMessageBoxRecorder.h"
#include "SpinButtons.h"
#include "ValEnumWnd.h"
#include "ValIntWnd.h"

namespace {

// Control ids passed to EditorControl to pick a control inside an editor widget; the tests read or
// drive the control each id selects.
enum {
    VALUE_EDIT = 1054,
    STRING_EDIT = 1029,
    LIST = 1058,
    UNIT = 1090,
    MINIMUM = 1092,
    MAXIMUM = 1093,
    RANGE = 1093,
    INCREMENT = 1094,
    HEX = 1085,
    SPIN = 1055,
    COMMAND = 1049
};

// Reads the 32-bit word at address and reinterprets its bits as a float, so a register holding a
// float compares as that float. memcpy copies the bytes instead of casting the pointer.
float GetFloat(const MemoryPort& port, size_t address) {
    const uint32_t bits = port.Get32(address);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace

class ValueEditorsTest : public ExplorerFixture {
protected:
    // The QLabel lookup is tried first. When it yields null, the id is taken as a QLineEdit, so
    // one helper reads a control whichever way the editor shows it.
    QString Text(QWidget* editor, int id) {
        if (auto* label = EditorControl<QLabel>(editor, id)) {
            return label->text();
        }
        return EditorControl<QLineEdit>(editor, id)->text();
    }
    // Returns the editor's error marker text, which is empty when the editor reports no problem
    // with the value it read.
    QString ErrorMark(QWidget* editor) {
        return EditorControl<ErrorProvider>(editor, ValWnd::ERROR_MARK)->GetError();
    }
    // Collects the texts of the message boxes recorded so far, in the order they were shown, and
    // checks on the way that each one carries the application's caption. A test can then compare
    // the whole sequence at once.
    std::vector<std::string> Messages() {
        std::vector<std::string> shown;
        for (const KvMessageBoxRequest& r : m_Boxes.Shown()) {
            EXPECT_EQ(r.m_sCaption.str(), "GenICam Explorer");
            shown.push_back(r.m_sText.str());
        }
        return shown;
    }

    // Holds the message box requests the editors make during a test; Messages and the Shown()
    // checks read from it.
    KvMessageBoxRecorder m_Boxes;
};

// Each case selects a node and checks its value, range and increment texts. Address uses hex, so
// its limits 16..255 read as [10 .. FF]. Offset's full 32-bit limits print as the unbound text.
TEST_F(ValueEditorsTest, IntegerShowsValueRangeAndIncrementInItsRepresentation) {
    const struct {
        const char* path;
        const char* value;
        const char* range;
        const char* increment;
        bool hex;
    } cases[] = {
        {"Root/Image/Width", "640", "Range: [16 .. 4096]", "Increment: 16", false},
        {"Root/Image/Address", "20", "Range: [10 .. FF]", "Increment: 1", true},
        {"Root/Image/Offset", "0", "Range: Unbound 32 bits integer", "Increment: 1", false},
    };
    for (const auto& c : cases) {
        QWidget* editor = Select(c.path);
        EXPECT_EQ(Text(editor, VALUE_EDIT), c.value) << c.path;
        EXPECT_EQ(Text(editor, RANGE), c.range) << c.path;
        EXPECT_EQ(Text(editor, INCREMENT), c.increment) << c.path;
        // The hex control is visible only for nodes whose representation is hexadecimal.
        EXPECT_EQ(!EditorControl(editor, HEX)->isHidden(), c.hex) << c.path;
        EXPECT_TRUE(ErrorMark(editor).isEmpty()) << c.path;
    }
    // A node that cannot be written gets a read-only value field, and its spin and Apply controls
    // are disabled.
    QWidget* level = Select("Root/Image/Level");
    EXPECT_TRUE(EditorControl<QLineEdit>(level, VALUE_EDIT)->isReadOnly());
    EXPECT_FALSE(EditorControl(level, SPIN)->isEnabled());
    EXPECT_FALSE(EditorControl(level, ValWnd::APPLY)->isEnabled());

    // A register value outside the node's limits is still displayed, and the marker says it lies
    // outside them.
    m_Port.Put32(ExplorerReg::WIDTH, 5000);
    QWidget* width = Select("Root/Image/Width");
    EXPECT_EQ(Text(width, VALUE_EDIT), "5000");
    EXPECT_EQ(ErrorMark(width), "Value read correctly but it outside of defined boundaries");
    m_Port.Put32(ExplorerReg::LEVEL, 500);
    EXPECT_TRUE(ErrorMark(Select("Root/Image/Level")).isEmpty()) << "read-only: nothing to mend";
}

// Neither kind of refusal reaches the register. "12x" fails parsing. 17 parses but is not on the
// grid that starts at 16 with step 16, so the write fails. After both, the field shows the node's
// 640 again.
TEST_F(ValueEditorsTest, IntegerApplyWritesOnlyAValueTheTextAndTheNodeAccept) {
    QWidget* width = Select("Root/Image/Width");
    ApplyText(width, VALUE_EDIT, "12x");
    ApplyText(width, VALUE_EDIT, "17");  // off the increment grid
    // There is one message per refusal, in order: the parse failure first, then the write failure.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error parsing value", "Error writing value"}));
    EXPECT_EQ(m_Port.Get32(ExplorerReg::WIDTH), 640u);
    EXPECT_EQ(Text(width, VALUE_EDIT), "640") << "the node's value shown again";

    ApplyText(width, VALUE_EDIT, "320");
    EXPECT_EQ(m_Port.Get32(ExplorerReg::WIDTH), 320u);
    QWidget* address = Select("Root/Image/Address");
    // In the hex editor the text 7F is read as hexadecimal, so the register gets 0x7F.
    ApplyText(address, VALUE_EDIT, "7F");
    EXPECT_EQ(m_Port.Get32(ExplorerReg::ADDRESS), 0x7Fu);
    // The two messages from the refused texts are the only ones shown; the accepted writes added
    // none.
    EXPECT_EQ(m_Boxes.Shown().size(), 2u);
}

// Spin clicks change only the text. From 640 with increment 16, two ups give 672 and one down
// gives 656, while the register stays 640 and the editor is marked dirty.
TEST_F(ValueEditorsTest, SpinStepsTheTextButOnlyApplyWritesTheNode) {
    auto* width = qobject_cast<ValWnd*>(Select("Root/Image/Width"));
    auto* spin = EditorControl<SpinButtons>(width, SPIN);
    ASSERT_NE(spin, nullptr);
    spin->UpButton()->click();
    spin->UpButton()->click();
    EXPECT_EQ(Text(width, VALUE_EDIT), "672");
    spin->DownButton()->click();
    EXPECT_EQ(Text(width, VALUE_EDIT), "656");
    EXPECT_EQ(m_Port.Get32(ExplorerReg::WIDTH), 640u);
    EXPECT_TRUE(width->IsDirty());
    // A refresh while the editor is dirty keeps the stepped text instead of reloading 640 from the
    // node.
    width->OnRefreshTimer();
    EXPECT_EQ(Text(width, VALUE_EDIT), "656");
    // Apply writes 656 and clears the dirty state.
    EXPECT_TRUE(KvClick(width, ValWnd::APPLY));
    EXPECT_EQ(m_Port.Get32(ExplorerReg::WIDTH), 656u);
    EXPECT_FALSE(width->IsDirty());
}

// The unit and the limits come from the node.
TEST_F(ValueEditorsTest, FloatShowsItsLimitsAndRefusesTextThatIsNoNumber) {
    QWidget* exposure = Select("Root/Image/Exposure");
    EXPECT_EQ(Text(exposure, VALUE_EDIT), "100");
    EXPECT_EQ(Text(exposure, UNIT), "us");
    EXPECT_EQ(Text(exposure, MINIMUM), "Minimum: 10");
    EXPECT_EQ(Text(exposure, MAXIMUM), "Maximum: 1000");

    ApplyText(exposure, VALUE_EDIT, "abc");
    EXPECT_EQ(GetFloat(m_Port, ExplorerReg::EXPOSURE), 100.0f) << "not written as 0";
    // 5000 parses but lies above the maximum 1000, so the write is refused and reported with its
    // own message.
    ApplyText(exposure, VALUE_EDIT, "5000");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Error parsing value", "Unable to write value"}));
    ApplyText(exposure, VALUE_EDIT, "250.5");
    EXPECT_EQ(GetFloat(m_Port, ExplorerReg::EXPOSURE), 250.5f);

    // A value outside the limits is put into the register behind the editor. It shows on the next
    // refresh, together with the out-of-bounds marker.
    PutFloat(ExplorerReg::EXPOSURE, 2000.0f);
    qobject_cast<ValWnd*>(exposure)->OnRefreshTimer();
    EXPECT_EQ(Text(exposure, VALUE_EDIT), "2000");
    EXPECT_EQ(ErrorMark(exposure), "Value read correctly but it outside of defined boundaries");
}

// The list holds the entries in order with the node's current entry selected. Choosing Off and
// applying writes its value 0.
TEST_F(ValueEditorsTest, EnumerationListsTheAvailableEntriesAndWritesTheChosenOne) {
    QWidget* mode = Select("Root/Image/Mode");
    auto* list = EditorControl<QComboBox>(mode, LIST);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(list->currentText(), "On");
    ExplorerPageDriver::Choose(list, "Off");
    EXPECT_TRUE(KvClick(mode, ValWnd::APPLY));
    EXPECT_EQ(m_Port.Get32(ExplorerReg::MODE), 0u);
    EXPECT_TRUE(ErrorMark(mode).isEmpty());

    // Entries whose values need all 64 bits are told apart and written whole.
    QWidget* band = Select("Root/Image/Band");
    auto* bands = EditorControl<QComboBox>(band, LIST);
    EXPECT_EQ(bands->currentText(), "Low");
    ExplorerPageDriver::Choose(bands, "High");
    EXPECT_TRUE(KvClick(band, ValWnd::APPLY));
    // High is written as a 64-bit value, and both its 32-bit words, at BAND and BAND + 4, hold 1.
    EXPECT_EQ(m_Port.Get32(ExplorerReg::BAND), 1u);
    EXPECT_EQ(m_Port.Get32(ExplorerReg::BAND + 4), 1u);
    EXPECT_TRUE(m_Boxes.Shown().empty());

    mode = Select("Root/Image/Mode");
    // 7 matches no entry, so after the refresh the marker is set and no entry is selected.
    m_Port.Put32(ExplorerReg::MODE, 7);
    qobject_cast<ValWnd*>(mode)->OnRefreshTimer();
    EXPECT_EQ(ErrorMark(mode), "Could not match read value with known enumeration entries");
    EXPECT_EQ(list->currentIndex(), -1);
}

// A boolean shows as a False/True list, a string as text and a command as a button. Each writes
// its node, and only the refused command shows a message.
TEST_F(ValueEditorsTest, BooleanStringAndCommandWriteTheirNodes) {
    QWidget* enabled = Select("Root/Image/Enabled");
    auto* list = EditorControl<QComboBox>(enabled, LIST);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"False", "True"}));
    EXPECT_EQ(list->currentText(), "False");
    list->setCurrentIndex(1);
    EXPECT_TRUE(KvClick(enabled, ValWnd::APPLY));
    EXPECT_EQ(m_Port.Get32(ExplorerReg::ENABLED), 1u);

    QWidget* name = Select("Root/Image/Name");
    EXPECT_EQ(Text(name, STRING_EDIT), "cam");
    ApplyText(name, STRING_EDIT, "left");
    // Five raw bytes are read from the port image: the text followed by a terminating zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m_Port.m_Image[ExplorerReg::NAME]), 5),
              std::string("left\0", 5));

    QWidget* reset = Select("Root/Image/Reset");
    auto* button = EditorControl<QPushButton>(reset, COMMAND);
    EXPECT_EQ(button->text(), "Reset");
    // Clicking the command button writes 1 to the command's register.
    button->click();
    EXPECT_EQ(m_Port.Get32(ExplorerReg::RESET), 1u);
    EXPECT_TRUE(m_Boxes.Shown().empty());

    // A command whose register the device refuses.
    EXPECT_TRUE(KvClick(Select("Root/Image/Broken"), COMMAND));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error executing command"}));
}
