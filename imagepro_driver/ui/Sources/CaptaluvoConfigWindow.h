#pragma once
// Dialog 100 of the capture driver: the grabber and camera configuration
// files with their browse buttons and the device list, driven by the
// driver's dialog procedure. Controls carry the dialog's ids as object names
// ("ctl101" ...), OK and Cancel are "ctl1" and "ctl2".

#include <QDialog>

#include "IpDialog.h"

class QComboBox;
class QLineEdit;

class CaptaluvoConfigWindow : public QDialog, public IpDialogWindow {
public:
    CaptaluvoConfigWindow(IpDialogProc proc, QWidget* parent = nullptr);

    // Opens the dialog (its procedure is told first) and runs it modally;
    // what the procedure gave EndDialog.
    intptr_t Run();

    void SetItemText(int32_t id, const KvString& text) override;
    KvString GetItemText(int32_t id) const override;
    void ResetList(int32_t id) override;
    void AddListItem(int32_t id, const KvString& text) override;
    void SetListSelection(int32_t id, int32_t index) override;
    int32_t GetListSelection(int32_t id) const override;
    KvString GetListItem(int32_t id, int32_t index) const override;
    void SetWaitCursor(bool on) override;
    void EndDialog(intptr_t result) override;

    // Enter and the close box are OK and Cancel for the procedure to decide.
    void accept() override;
    void reject() override;

private:
    void Command(int32_t id);
    QLineEdit* Edit(int32_t id) const;
    QComboBox* List(int32_t id) const;

    IpDialogProc m_pProc;
    intptr_t m_nResult = -1;
    bool m_bWaitCursor = false;
};
