#pragma once
// The menu bar of a program's main sheet: its menus with their commands, in
// the order shown. Each program sets its own (KvAppOptions::m_Menus); the
// command ids are those of KvAppCommands.h.

#include <vector>

struct KvMenuItem {
    int m_nId;  // 0: a separator
    const char* m_pText;
    const char* m_pShortcut;
    bool m_bCheckable;
};

struct KvMenu {
    const char* m_pTitle;
    std::vector<KvMenuItem> m_Items;
};

// What both programs' menus hold: the file commands New, Open, Save and
// Save As with their accelerators, the Tools menu and the Help menu.
std::vector<KvMenuItem> KvFileCommands();
KvMenu KvToolsMenu();
KvMenu KvHelpMenu();

// Menu 128 of the camera application: File, Camera, Tools, Help.
const std::vector<KvMenu>& KvCameraAppMenus();

// A button of the main sheet, put in the place of the hidden Cancel button
// (the first one there, each further one to the left of the one before).
struct KvSheetButton {
    int m_nId;
    const char* m_pText;
    bool m_bInitiallyEnabled;
};

// The camera application's "&Help", "&CamInfo" and "&Gen<i>Cam".
const std::vector<KvSheetButton>& KvCameraAppSheetButtons();
