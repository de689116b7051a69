#pragma once
// The editor of a floating-point feature: the value, its unit and its limits.

#include "ValWnd.h"

class ValFloatWnd : public ValWndOf<GenApi::IFloat> {
public:
    enum Control { VALUE = 1054, UNIT = 1090, MINIMUM = 1092, MAXIMUM = 1093 };

    explicit ValFloatWnd(QWidget* parent);
    QWidget* GetValueControl() const override;

protected:
    QString RefreshValue(GenApi::EAccessMode mode) override;
    bool ApplyValue() override;

private:
    QLineEdit* m_pEdit;
    QLabel* m_pUnit;
    QLabel* m_pMinimum;
    QLabel* m_pMaximum;
    QPushButton* m_pApply;
    bool m_bWritable = false;
};
