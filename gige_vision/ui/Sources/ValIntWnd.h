#pragma once
// The editor of an integer feature: the value in decimal, or in hexadecimal
// (with the "Hex" marker) for a hexadecimal representation, its range and
// increment, and spin buttons that step through the range without writing
// the node; Apply writes.

#include "IntegerSpin.h"
#include "ValWnd.h"

class SpinButtons;

class ValIntWnd : public ValWndOf<GenApi::IInteger> {
public:
    enum Control { VALUE = 1054, SPIN = 1055, HEX = 1085, RANGE = 1093, INCREMENT = 1094 };
    static constexpr const char* OUT_OF_BOUNDS_TEXT =
        "Value read correctly but it outside of defined boundaries";

    explicit ValIntWnd(QWidget* parent);
    QWidget* GetValueControl() const override;

protected:
    QString RefreshValue(GenApi::EAccessMode mode) override;
    bool ApplyValue() override;
    const char* WriteFailedText() const override { return "Error writing value"; }

private:
    void OnStep(int direction);

    QLineEdit* m_pEdit;
    SpinButtons* m_pSpin;
    QLabel* m_pHex;
    QLabel* m_pRange;
    QLabel* m_pIncrement;
    QPushButton* m_pApply;
    IntegerSpin m_Spin;
    bool m_bHex = false;
    bool m_bWritable = false;
};
