#pragma once
// The pages of the Options sheet. Each edits the copy of the settings it is
// given: the values go into the controls when the page is first shown and
// come back, checked, whenever the page is left or the sheet ends with OK
// (a page never shown leaves its values as they were). Control ids are in
// KvOptionsRules.h.

#include <memory>
#include <vector>

#include "KvApp.h"
#include "KvPropertyPage.h"

class KvDevice;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// How the Options pages differ between the programs; the defaults are the
// camera application's.
struct KvOptionsPagesStyle {
    // The Memory Options page: the program chooses its memory manager.
    bool m_bMemoryPage = true;
    // Application page: the box "Camera Link medium Mode" (1159), and
    // "Automatic retrieval of GenICam XML" as 1240, offered only while the
    // setting "Enable GenAPI" is on.
    bool m_bMediumModeBox = false;
    // Buffer page: the queue sizes 1 to 1024 whatever the memory manager, and
    // the "Memory usage threshold" (1234) of the queue memory check.
    bool m_bMemoryThreshold = false;
    // Display page: "Synchronize with monitor's refresh rate" (1230) in
    // place of Bayer interpolation, and labels for the two combos.
    bool m_bVSync = false;
};

// What every Options page has: the application (for its message boxes) and
// the settings it edits.
class KvOptionsPage : public KvPropertyPage {
    Q_OBJECT
public:
    KvOptionsPage(const QString& caption, KvApp& app, KvAppSettings& edited)
        : KvPropertyPage(caption), m_App(app), m_Edited(edited) {}

protected:
    // Shows the refusal and puts the focus on its control; always false, the
    // answer of a page that stays.
    bool Refuse(const KvString& message, int control);
    // Reads an edit of the page as an unsigned number; refuses a text that is
    // not one.
    bool ReadNumber(int control, uint32_t& value);

    KvApp& m_App;
    KvAppSettings& m_Edited;
};

// Connection Options: the connection defaults and automatic packet size.
class KvConnectionOptionPage : public KvOptionsPage {
    Q_OBJECT
public:
    KvConnectionOptionPage(KvApp& app, KvAppSettings& edited);
    ~KvConnectionOptionPage() override;
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    // Kept only for the ranges of its parameters.
    std::unique_ptr<KvDevice> m_pRanges;
    std::vector<std::pair<QLineEdit*, uint32_t KvAppSettings::*>> m_Edits;
    QCheckBox* m_pAutomaticPacketSize = nullptr;
};

// Application Options: the application-control flags.
class KvApplicationOptionsPage : public KvOptionsPage {
    Q_OBJECT
public:
    KvApplicationOptionsPage(KvApp& app, KvAppSettings& edited, bool mediumModeBox = false);
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    const bool m_bMediumModeBox;
    std::vector<std::pair<QCheckBox*, bool KvAppSettings::*>> m_Boxes;
    QCheckBox* m_pAutoGenicamXml = nullptr;
};

// Memory Options: which memory manager the next start uses, and its values.
class KvMemoryOptionsPage : public KvOptionsPage {
    Q_OBJECT
public:
    KvMemoryOptionsPage(KvApp& app, KvAppSettings& edited);
    void OnInitDialog() override;
    bool OnKillActive() override;

    // Whether a High Memory Manager can run on this machine.
    static bool HighMemoryManagerAvailable();

private:
    void UpdateEnabling();

    bool m_bHighAvailable = false;
    QLineEdit* m_pFirstId = nullptr;
    QLineEdit* m_pLastId = nullptr;
    QLineEdit* m_pMaxCount = nullptr;
    QCheckBox* m_pRelease = nullptr;
    QRadioButton* m_pSimple = nullptr;
    QRadioButton* m_pHigh = nullptr;
};

// Buffer Options: queue mode and queue size.
class KvBufferOptionsPage : public KvOptionsPage {
    Q_OBJECT
public:
    // largest, smallest: the queue sizes offered; memoryThreshold: the page
    // edits the "Memory Threshold" too.
    KvBufferOptionsPage(KvApp& app, KvAppSettings& edited, uint32_t largest, uint32_t smallest = 4,
                        bool memoryThreshold = false);
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    uint32_t m_nLargest;
    uint32_t m_nSmallest;
    QComboBox* m_pMode = nullptr;
    QComboBox* m_pSize = nullptr;
    QComboBox* m_pThreshold = nullptr;  // null without the threshold
};

// Display Options.
class KvDisplayOptionsPage : public KvOptionsPage {
    Q_OBJECT
public:
    // vsync: "Synchronize with monitor's refresh rate" instead of Bayer
    // interpolation.
    KvDisplayOptionsPage(KvApp& app, KvAppSettings& edited, bool vsync = false);
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void UpdateEnabling();

    QCheckBox* m_pEnabled = nullptr;
    QCheckBox* m_pFullscreen = nullptr;
    QComboBox* m_pAdapter = nullptr;
    QComboBox* m_pColourOrder = nullptr;
    QComboBox* m_pMemoryType = nullptr;
    // Bayer interpolation, or the monitor's refresh.
    QCheckBox* m_pLastBox = nullptr;
    bool KvAppSettings::*m_pLastBoxValue = nullptr;
};

// The Options sheet's pages in their order.
std::vector<KvOptionsPageFactory> KvOptionsPageList(const KvOptionsPagesStyle& style = {});
