#pragma once
// The GenApi notice (dialog 178, "Tessary"): a ZE Redeze can also be reached
// as a GenICam device, which this program does only while "Enable GenAPI" is
// on; the notice says where else to go, until the user asks it to stop.
//
// Controls: the text, check box 1230 "Don't show this message again"
// (initially clear) and "OK" (1).

#include <QDialog>

class KvApp;
class QCheckBox;

class TipDlg : public QDialog {
    Q_OBJECT
public:
    enum Id { ID_DONT_SHOW_AGAIN = 1230 };

    explicit TipDlg(QWidget* parent = nullptr);
    bool IsDontShowAgainChecked() const;

private:
    QCheckBox* m_pDontShowAgain = nullptr;
};

// Before a connection: shows the notice when "ShowTips" is 0, the current
// configuration entry's communication mode is 5 or 6 and "Enable GenAPI" is
// 0; its OK stores the check box's state as "ShowTips". The connection goes
// on whatever the answer.
void KvShowGenApiNoticeIfNeeded(KvApp& app);
