#pragma once
// The editor of a command: one button, named after the node, that executes it.

#include "ValWnd.h"

class ValCommandWnd : public ValWndOf<GenApi::ICommand> {
public:
    enum Control { EXECUTE = 1049 };

    explicit ValCommandWnd(QWidget* parent);
    QWidget* GetValueControl() const override;

protected:
    QString RefreshValue(GenApi::EAccessMode mode) override;
    bool ApplyValue() override;
    const char* WriteFailedText() const override { return "Error executing command"; }

private:
    QPushButton* m_pButton;
};
