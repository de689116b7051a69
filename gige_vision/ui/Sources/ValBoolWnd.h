#pragma once
// The editor of a boolean feature: "False" or "True".

#include "ValWnd.h"

class QComboBox;

class ValBoolWnd : public ValWndOf<GenApi::IBoolean> {
public:
    enum Control { VALUE = 1058 };

    explicit ValBoolWnd(QWidget* parent);
    QWidget* GetValueControl() const override;

protected:
    QString RefreshValue(GenApi::EAccessMode mode) override;
    bool ApplyValue() override;

private:
    QComboBox* m_pList;
    QPushButton* m_pApply;
};
