/*
 * Builds the miscellaneous tab: four check boxes for image corrections, a LUT/FFC choice that
 * combines the user table with flat-field correction, a test-mode choice, and a Defect Map button.
 * Each box and the test-mode group write one row when the user changes them. The button only emits
 * DefectMapRequested. Refresh reads everything back and enables the FFC choices only when the
 * camera answers the flat-field parameter as supported. FFC+LUT1 also needs a model index that
 * OffersFlatFieldWithTable accepts. WriteLutChoice splits a choice into a table number and a
 * correction flag, writes both and refreshes. ShowTerminalValue maps terminal replies onto the
 * LUT/FFC buttons.
 */
#include "CTabMisc.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "KovraChoiceGroup.h"
#include "KvExternalProgramPage.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

namespace {

// The models whose camera cannot run the flat-field correction with a table.
bool OffersFlatFieldWithTable(int index) {
    // Indexes 1, 6 to 9 and 14 to 16 give false; every other index, including a negative one,
    // gives true.
    return !(index == 1 || (index >= 6 && index <= 9) || (index >= 14 && index <= 16));
}

}  // namespace

CTabMisc::CTabMisc(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    // The order of the entries fixes each box's control id as ID_REVERSAL plus its position.
    const std::array<std::pair<QString, KovraRow>, 4> corrections{
        {{QStringLiteral("Image Reversal"), KovraRow::IMAGE_REVERSAL},
         {QStringLiteral("Negative Image"), KovraRow::NEGATIVE_IMAGE},
         {QStringLiteral("Noise Corr."), KovraRow::NOISE_CORRECTION},
         {QStringLiteral("Defect\nCorr."), KovraRow::DEFECT_CORRECTION}}};
    auto* checks = new QVBoxLayout;
    for (size_t i = 0; i < corrections.size(); ++i) {
        const KovraRow row = corrections[i].second;
        auto* check = KvSetControlId(new QCheckBox(corrections[i].first, this),
                                     ID_REVERSAL + static_cast<int>(i));
        m_Corrections[i] = {check, row};
        checks->addWidget(check);
        // The row is captured by value, so each box writes its own row. Qt emits clicked only on
        // user action, so setChecked in Refresh writes nothing.
        connect(check, &QCheckBox::clicked, this, [this, row](bool on) { WriteBool(row, on); });
    }
    // WriteLutChoice treats every value at or above CHOICE_FFC as turning the correction on, so
    // the table values 0 to 2 must stay below it.
    m_pLutFfc = new KovraChoiceGroup(this, ID_LUT_FFC, QStringLiteral("LUT/FFC"),
                                     {{QStringLiteral("Off"), 0},
                                      {QStringLiteral("LUT 1"), 1},
                                      {QStringLiteral("LUT 2"), 2},
                                      {QStringLiteral("FFC"), CHOICE_FFC},
                                      {QStringLiteral("FFC+LUT1"), CHOICE_FFC_LUT1}});
    m_pTestMode = new KovraChoiceGroup(this, ID_TEST_MODE, QStringLiteral("Test mode"),
                                       {{QStringLiteral("Off"), 0},
                                        {QStringLiteral("Pattern #1"), 1},
                                        {QStringLiteral("Pattern #2"), 2},
                                        {QStringLiteral("Moving"), 3}});
    auto* defectMap =
        KvSetControlId(new QPushButton(QStringLiteral("Defect Map"), this), ID_DEFECT_MAP);
    checks->addWidget(defectMap);
    checks->addStretch(1);

    auto* layout = new QGridLayout(this);
    layout->addLayout(checks, 0, 0);
    layout->addWidget(m_pLutFfc->Group(), 0, 1);
    layout->addWidget(m_pTestMode->Group(), 0, 2);
    layout->setRowStretch(1, 1);

    connect(m_pLutFfc, &KovraChoiceGroup::Chosen, this, &CTabMisc::WriteLutChoice);
    connect(m_pTestMode, &KovraChoiceGroup::Chosen, this,
            [this](int mode) { WriteInt(KovraRow::TEST_MODE, mode); });
    connect(defectMap, &QPushButton::clicked, this, &CTabMisc::DefectMapRequested);
}

void CTabMisc::Refresh() {
    VarkelKovra* camera = Camera();
    if (!camera) {
        return;
    }
    for (const Correction& correction : m_Corrections) {
        correction.m_pCheck->setChecked(ReadBool(correction.m_eRow));
    }
    int64_t flatField = 0;
    const KvResult flatFieldRead =
        camera->GetParameter(KvString(KovraName(KovraRow::FLAT_FIELD_CORRECTION)), flatField);
    // Any answer except NOT_SUPPORTED counts as present, so a read that fails another way still
    // enables the FFC buttons. The correction counts as on only when the read is OK and the value
    // is non-zero.
    const bool hasFlatField = flatFieldRead != KvCode::NOT_SUPPORTED;
    m_pLutFfc->Button(CHOICE_FFC)->setEnabled(hasFlatField);
    m_pLutFfc->Button(CHOICE_FFC_LUT1)
        ->setEnabled(hasFlatField && OffersFlatFieldWithTable(Page().Record().m_nIndex));
    const bool flatFieldOn = flatFieldRead == KvCode::OK && flatField != 0;
    // With the correction on, FFC is selected whatever table USER_LUT holds. Otherwise the
    // USER_LUT value picks the button.
    m_pLutFfc->Select(flatFieldOn ? CHOICE_FFC : static_cast<int>(ReadInt(KovraRow::USER_LUT)));
    m_pTestMode->Select(static_cast<int>(ReadInt(KovraRow::TEST_MODE)));
}

void CTabMisc::WriteLutChoice(int choice) {
    // For example, FFC+LUT1 gives table 1 with the correction on, FFC gives table 0 with it on,
    // and LUT 2 gives table 2 with it off.
    const int table = choice == CHOICE_FFC_LUT1 ? 1 : choice == CHOICE_FFC ? 0 : choice;
    const bool flatField = choice >= CHOICE_FFC;
    // If the table write fails, the method returns with no refresh, so the buttons keep showing
    // the user's choice.
    if (!WriteInt(KovraRow::USER_LUT, table)) {
        return;
    }
    // The correction is written only while the FFC button is enabled, which Refresh ties to the
    // camera supporting it. A failed write skips the refresh.
    if (m_pLutFfc->Button(CHOICE_FFC)->isEnabled() &&
        !WriteBool(KovraRow::FLAT_FIELD_CORRECTION, flatField)) {
        return;
    }
    // Where table and correction exclude each other the camera keeps one.
    Refresh();
}

void CTabMisc::ShowTerminalValue(const std::string& mnemonic, const std::string& value) {
    // The first character of the mnemonic is dropped, so only the rest has to match. The mnemonic
    // needs at least one character, because substr(1) on an empty string throws std::out_of_range.
    const std::string_view key = std::string_view(mnemonic).substr(1);
    if (key == "lt") {
        // The tests run in order, so a reply holding both "off" and a digit selects Off. A reply
        // holding none of them changes nothing.
        if (value.find("off") != std::string::npos) {
            m_pLutFfc->Select(0);
        } else if (value.find('1') != std::string::npos) {
            m_pLutFfc->Select(1);
        } else if (value.find('2') != std::string::npos) {
            m_pLutFfc->Select(2);
        }
    } else if (key == "fc" && value.find("on") != std::string::npos) {
        m_pLutFfc->Select(CHOICE_FFC);
    }
}
