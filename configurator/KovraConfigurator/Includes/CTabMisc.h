#pragma once
// The "Miscellaneous" panel of the common strip: the camera's image
// corrections (reversal, negative, noise, defective pixels), its user look-up
// table together with the flat-field correction, and its test patterns.
//
// The "LUT/FFC" choice is one of five: no table, table 1, table 2, the
// flat-field correction, or the correction with table 1. It is written as the
// two settings it stands for; a camera without flat-field correction gets the
// table only.

#include <array>

#include "KovraPanel.h"

class KovraChoiceGroup;
class QCheckBox;

class CTabMisc : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_REVERSAL = 1900;
    static constexpr int ID_NEGATIVE = 1901;
    static constexpr int ID_NOISE = 1902;
    static constexpr int ID_DEFECT = 1903;
    static constexpr int ID_LUT_FFC = 1910;    // "Off", "LUT 1", "LUT 2", "FFC", "FFC+LUT1"
    static constexpr int ID_TEST_MODE = 1920;  // "Off", "Pattern #1", "Pattern #2", "Moving"
    static constexpr int ID_DEFECT_MAP = 1930;

    static constexpr int CHOICE_FFC = 3;
    static constexpr int CHOICE_FFC_LUT1 = 4;

    explicit CTabMisc(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;
    // "slt", "glt" (a table: "off", "1", "2") and "sfc", "gfc" ("on" selects
    // the flat-field correction).
    void ShowTerminalValue(const std::string& mnemonic, const std::string& value) override;

signals:
    // "Defect Map": the camera's defect map list is wanted.
    void DefectMapRequested();

private:
    struct Correction {
        QCheckBox* m_pCheck;
        KovraRow m_eRow;
    };
    void WriteLutChoice(int choice);

    std::array<Correction, 4> m_Corrections{};
    KovraChoiceGroup* m_pLutFfc = nullptr;
    KovraChoiceGroup* m_pTestMode = nullptr;
};
