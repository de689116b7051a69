#pragma once
// The "Workspace" panel of the common strip: the camera's setting sets.
// Loading one (factory or a user set) changes every setting, so every panel
// reads the camera again; saving stores the working settings in a user set;
// the boot choice says which set the camera starts with.

#include "KovraPanel.h"

class KovraChoiceGroup;

class CTabWorkspace : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_LOAD_FACTORY = 1850;
    static constexpr int ID_LOAD_USER1 = 1851;
    static constexpr int ID_LOAD_USER2 = 1852;
    static constexpr int ID_SAVE_USER1 = 1855;
    static constexpr int ID_SAVE_USER2 = 1856;
    static constexpr int ID_BOOT = 1860;  // "Factory", "User Space#1", "User Space#2"

    explicit CTabWorkspace(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;
    // "sbf" and "gbf": "f", "u1" or "u2".
    void ShowTerminalValue(const std::string& mnemonic, const std::string& value) override;

private:
    void Load(int source);
    void Save(int target);

    KovraChoiceGroup* m_pBoot = nullptr;
};
