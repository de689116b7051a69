/*
 * Declares the string editor, which keeps its node as an IString.
 */
#pragma once
// The editor of a string feature.

#include "ValWnd.h"

class ValStringWnd : public ValWndOf<GenApi::IString> {
public:
    // Control number of the edit.
    enum Control { VALUE = 1029 };

    explicit ValStringWnd(QWidget* parent);
    QWidget* GetValueControl() const override;

protected:
    QString RefreshValue(GenApi::EAccessMode mode) override;
    // Writes the text with verification and always returns true.
    bool ApplyValue() override;

private:
    QLineEdit* m_pEdit;
    QPushButton* m_pApply;
};
