#pragma once
// The Debug page (dialog 108, "Debug"): a low-level console for the network
// device and the host's network adapter, the last page of Tessary's main
// sheet while the setting "Debug Interface" is on.
//
// Controls: group "Command" with the combo 1010 ("Device Register Command",
// "Device Status Dump", "Grabber and Camera Access", "Camera Parameter
// Access") and the default button "Execute" 1023; group "Log" with the list
// 1001, "Find" 1076 with its text 1077, and "Clear Log" 1024. The combo shows
// the panel of its command (KvDebugPanels.h); every log line goes to the end
// of the list and becomes the selected one.

#include <QStringList>
#include <memory>

#include "KvAppPage.h"

class KvApp;
class KvDebugPanel;
class QComboBox;
class QListWidget;
class QLineEdit;

class KvDebugPage : public KvAppPage {
    Q_OBJECT
public:
    enum Id {
        ID_COMMAND = 1010,
        ID_EXECUTE = 1023,
        ID_LOG = 1001,
        ID_FIND = 1076,
        ID_FIND_TEXT = 1077,
        ID_CLEAR_LOG = 1024
    };

    explicit KvDebugPage(KvApp& app);

    // The page when the setting "Debug Interface" asks for it; null otherwise.
    static std::unique_ptr<KvAppPage> CreateIfEnabled(KvApp& app);

    void OnInitDialog() override;

    void AddLogLine(const QString& line);
    QStringList LogLines() const;

private:
    void OnCommandChanged(int index);
    void OnExecute();
    void OnFind();

    QComboBox* m_pCommand = nullptr;
    QListWidget* m_pLog = nullptr;
    QLineEdit* m_pFindText = nullptr;
    // One panel per command, in the combo's order.
    KvDebugPanel* m_pPanels[4] = {};
    KvDebugPanel* m_pVisiblePanel = nullptr;
};
