#pragma once
// A small camera for the explorer: a node map over a register image in
// memory, with a feature of every kind, features of every visibility, one
// that is not implemented, one that is not available, names the explorer
// leaves to the acquisition, and registers that tests set to values outside
// the features' limits.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

#include "GenICamTab.h"
#include "KvUiTest.h"
#include "MemoryPort.h"

namespace ExplorerReg {
inline constexpr size_t WIDTH = 0x00;     // Integer 16..4096 step 16
inline constexpr size_t ADDRESS = 0x04;   // Integer, hexadecimal, 0x10..0xFF
inline constexpr size_t OFFSET = 0x08;    // Integer over the whole 32-bit range
inline constexpr size_t MODE = 0x0C;      // Enumeration Off 0, On 1, Auto 2 (not available)
inline constexpr size_t ENABLED = 0x10;   // Boolean
inline constexpr size_t RESET = 0x14;     // Command, value 1
inline constexpr size_t EXPOSURE = 0x18;  // Float 10..1000 us
inline constexpr size_t LEVEL = 0x1C;     // Integer 0..100, read-only
inline constexpr size_t NAME = 0x20;      // String, 16 bytes
inline constexpr size_t BAND = 0x30;      // Enumeration of 64-bit values, Low 2^32, High 2^32 + 1
inline constexpr size_t SIZE = 0x40;      // Broken, a command at 0x80, lies beyond
}  // namespace ExplorerReg

inline const char* ExplorerXml() {
    return R"(
<Category Name="Root">
  <pFeature>Image</pFeature><pFeature>Tuning</pFeature><pFeature>Service</pFeature>
  <pFeature>Acquisition</pFeature>
</Category>
<Category Name="Image">
  <pFeature>Width</pFeature><pFeature>Address</pFeature><pFeature>Offset</pFeature>
  <pFeature>Mode</pFeature><pFeature>Enabled</pFeature><pFeature>Reset</pFeature>
  <pFeature>Exposure</pFeature><pFeature>Level</pFeature><pFeature>Name</pFeature>
  <pFeature>Missing</pFeature><pFeature>Dormant</pFeature><pFeature>Broken</pFeature>
  <pFeature>Band</pFeature>
</Category>
<Category Name="Tuning">
  <pFeature>Sharpness</pFeature><pFeature>Depth</pFeature><pFeature>Secret</pFeature>
</Category>
<Category Name="Service">
  <Visibility>Expert</Visibility>
  <pFeature>Counter</pFeature>
</Category>
<Category Name="Acquisition">
  <pFeature>AcquisitionStart</pFeature><pFeature>AcquisitionMode</pFeature>
  <pFeature>GevSCDA</pFeature><pFeature>Frames</pFeature>
</Category>

<Integer Name="Zero"><Value>0</Value></Integer>
<Integer Name="Width">
  <ToolTip>Width of the image</ToolTip><Description>Pixels in a line</Description>
  <pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>16</Inc>
</Integer>
<IntReg Name="WidthReg"><Address>0x00</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Integer Name="Address"><pValue>AddressReg</pValue><Min>16</Min><Max>255</Max>
  <Representation>HexNumber</Representation></Integer>
<IntReg Name="AddressReg"><Address>0x04</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<IntReg Name="Offset"><Address>0x08</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Signed</Sign><Endianess>BigEndian</Endianess></IntReg>
<Enumeration Name="Mode">
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="On"><Value>1</Value></EnumEntry>
  <EnumEntry Name="Auto"><pIsAvailable>Zero</pIsAvailable><Value>2</Value></EnumEntry>
  <pValue>ModeReg</pValue>
</Enumeration>
<IntReg Name="ModeReg"><Address>0x0C</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Boolean Name="Enabled"><pValue>EnabledReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
<IntReg Name="EnabledReg"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Command Name="Reset"><pValue>ResetReg</pValue><CommandValue>1</CommandValue></Command>
<IntReg Name="ResetReg"><Address>0x14</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Float Name="Exposure"><pValue>ExposureReg</pValue><Min>10</Min><Max>1000</Max><Unit>us</Unit></Float>
<FloatReg Name="ExposureReg"><Address>0x18</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess></FloatReg>
<Integer Name="Level"><pValue>LevelReg</pValue><Min>0</Min><Max>100</Max></Integer>
<IntReg Name="LevelReg"><Address>0x1C</Address><Length>4</Length><AccessMode>RO</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<StringReg Name="Name"><Address>0x20</Address><Length>16</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort></StringReg>
<Command Name="Broken"><pValue>BrokenReg</pValue><CommandValue>1</CommandValue></Command>
<IntReg Name="BrokenReg"><Address>0x80</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Enumeration Name="Band">
  <EnumEntry Name="Low"><Value>0x100000000</Value></EnumEntry>
  <EnumEntry Name="High"><Value>0x100000001</Value></EnumEntry>
  <pValue>BandReg</pValue>
</Enumeration>
<IntReg Name="BandReg"><Address>0x30</Address><Length>8</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Integer Name="Missing"><pIsImplemented>Zero</pIsImplemented><pValue>WidthReg</pValue></Integer>
<Integer Name="Dormant"><pIsAvailable>Zero</pIsAvailable><pValue>WidthReg</pValue></Integer>
<Integer Name="Sharpness"><Visibility>Expert</Visibility><Value>3</Value></Integer>
<Integer Name="Depth"><Visibility>Guru</Visibility><Value>8</Value></Integer>
<Integer Name="Secret"><Visibility>Invisible</Visibility><Value>42</Value></Integer>
<Integer Name="Counter"><Value>7</Value></Integer>
<Command Name="AcquisitionStart"><pValue>ResetReg</pValue><CommandValue>2</CommandValue></Command>
<Integer Name="AcquisitionMode"><Value>0</Value></Integer>
<Integer Name="GevSCDA"><Value>0</Value></Integer>
<Integer Name="Frames"><Value>1</Value></Integer>
)";
}

// Drives an explorer page the way a user does: by the tree's paths
// ("Root/Image/Width") and the controls' numbers.
class ExplorerPageDriver {
public:
    explicit ExplorerPageDriver(GenApi::CNodeMapRef& map) : m_Page(map) {}

    GenICamTab& Page() { return m_Page; }
    template <class W = QWidget>
    W* Control(int id) {
        return KvFindControl<W>(&m_Page, id);
    }
    QTreeWidget* Tree() { return Control<QTreeWidget>(GenICamTab::TREE); }
    QComboBox* Errors() { return Control<QComboBox>(GenICamTab::ERRORS); }

    // The tree item of a path, or null.
    QTreeWidgetItem* Item(const QString& path) {
        QTreeWidgetItem* current = nullptr;
        for (const QString& part : path.split('/')) {
            const int count = current ? current->childCount() : Tree()->topLevelItemCount();
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = current ? current->child(i) : Tree()->topLevelItem(i);
                if (c->text(0) == part) {
                    next = c;
                }
            }
            if (!next) {
                return nullptr;
            }
            current = next;
        }
        return current;
    }
    // Selects a tree item as a click does; answers the editor shown.
    QWidget* Select(const QString& path) {
        QTreeWidgetItem* item = Item(path);
        EXPECT_NE(item, nullptr) << path.toStdString();
        Tree()->setCurrentItem(item);
        return VisibleEditor();
    }
    QWidget* VisibleEditor() {
        QWidget* shown = nullptr;
        for (const char* name : {"ValIntWnd", "ValFloatWnd", "ValBoolWnd", "ValEnumWnd",
                                 "ValStringWnd", "ValCommandWnd"}) {
            QWidget* editor = m_Page.findChild<QWidget*>(name);
            if (editor && !editor->isHidden()) {
                EXPECT_EQ(shown, nullptr) << "two editors shown";
                shown = editor;
            }
        }
        return shown;
    }
    // Chooses an entry of a list as the user does.
    static void Choose(QComboBox* list, const QString& text) {
        const int row = list->findText(text);
        EXPECT_GE(row, 0) << text.toStdString();
        list->setCurrentIndex(row);
        emit list->activated(row);
    }
    static std::vector<std::string> Entries(QComboBox* list) {
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i) {
            entries.push_back(list->itemText(i).toStdString());
        }
        return entries;
    }

private:
    GenICamTab m_Page;
};

// A control of an editor, by number.
template <class W = QWidget>
W* EditorControl(QWidget* editor, int id) {
    return KvFindControl<W>(editor, id);
}

// Types a text into an editor's edit and presses its Apply button.
inline void ApplyText(QWidget* editor, int editId, const QString& text) {
    ASSERT_TRUE(KvType(editor, editId, text)) << editId;
    ASSERT_TRUE(KvClick(editor, 1059));
}

// The node map and a page on it; registers start in range (Width 640,
// Address 0x20, Mode On, Exposure 100 us, Level 50, Name "cam", Band Low).
class ExplorerFixture : public testing::Test {
protected:
    ExplorerFixture() : m_Port(ExplorerReg::SIZE) {
        m_Port.Put32(ExplorerReg::WIDTH, 640);
        m_Port.Put32(ExplorerReg::ADDRESS, 0x20);
        m_Port.Put32(ExplorerReg::MODE, 1);
        PutFloat(ExplorerReg::EXPOSURE, 100.0f);
        m_Port.Put32(ExplorerReg::LEVEL, 50);
        m_Port.Put32(ExplorerReg::BAND, 1);  // Low
        std::memcpy(&m_Port.m_Image[ExplorerReg::NAME], "cam", 3);
        m_Map._LoadXMLFromString(GenICamFile(ExplorerXml()));
        m_Map._Connect(&m_Port);
    }

    void PutFloat(size_t address, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        m_Port.Put32(address, bits);
    }

    // The page is built on first use, so that a test can set registers first.
    ExplorerPageDriver& Driver() {
        if (!m_pDriver) {
            m_pDriver = std::make_unique<ExplorerPageDriver>(m_Map);
        }
        return *m_pDriver;
    }
    GenICamTab& Page() { return Driver().Page(); }
    template <class W = QWidget>
    W* Control(int id) {
        return Driver().template Control<W>(id);
    }
    QTreeWidget* Tree() { return Driver().Tree(); }
    QComboBox* Errors() { return Driver().Errors(); }
    QTreeWidgetItem* Item(const QString& path) { return Driver().Item(path); }
    QWidget* Select(const QString& path) { return Driver().Select(path); }
    static std::vector<std::string> Entries(QComboBox* list) {
        return ExplorerPageDriver::Entries(list);
    }

    MemoryPort m_Port;
    GenApi::CNodeMapRef m_Map;
    std::unique_ptr<ExplorerPageDriver> m_pDriver;
};
