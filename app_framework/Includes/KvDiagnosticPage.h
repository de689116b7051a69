#pragma once
// The diagnostic page ("Diagnostic", dialog 154) of the main sheet: runs its
// own acquisition on data channel 0 (DiagnosticThread), shows the counters
// of good and bad images twice a second, lists the error codes and the
// identifiers of missed images, and saves all of it as a text report.
//
// Control ids (object names "ctlN") and texts:
//   1136 "&Start"   1138 "&Stop"   1137 "Sa&ve..."
//   1205 the counter list ("Information name", "Valid images",
//        "Invalid images", "Miscellaneous")
//   1174 error type count (first "Errors"), 1146 "S&how..."
//   1175 missed identifier count (first "ID"), 1176 "Sh&ow..."
// The list dialog (KvDiagnosticInfoDlg) shows its rows in list 1205.

#include <QDialog>
#include <memory>

#include "KvAppPage.h"

class DiagnosticThread;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class KvDiagnosticPage : public KvAppPage {
    Q_OBJECT
public:
    enum Id {
        ID_START = 1136,
        ID_STOP = 1138,
        ID_SAVE = 1137,
        ID_LIST = 1205,
        ID_ERROR_COUNT = 1174,
        ID_SHOW_ERRORS = 1146,
        ID_MISSED_COUNT = 1175,
        ID_SHOW_MISSED = 1176,
    };
    // The refresh period of the counters (ms).
    static constexpr int REFRESH_MS = 500;

    explicit KvDiagnosticPage(KvApp& app);
    ~KvDiagnosticPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnDeviceSetLeaving() override;
    void OnDeviceSetChanged() override;
    // A test that runs while the device's settings change would count the
    // frames of the change as faults: it pauses, and goes on afterwards.
    void OnDeviceChanging() override;
    void OnDeviceChanged() override;

    bool IsRunning() const;
    const DiagnosticThread& Thread() const { return *m_pThread; }

    // Writes the report to the file; false (and the message box) when it
    // cannot be created.
    bool SaveReport(const QString& path);

private:
    void OnStart();
    void OnStop();
    void OnSave();
    void OnShowErrors();
    void OnShowMissed();
    void Refresh();
    void UpdateButtons();

    std::unique_ptr<DiagnosticThread> m_pThread;
    bool m_bStartedOnce = false;
    // The test was paused by a change of the device's settings.
    bool m_bPausedForChange = false;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pErrorCount = nullptr;
    QLabel* m_pMissedCount = nullptr;
    QTimer* m_pTimer = nullptr;
};

// A list of rows under column titles, in a dialog of the given title.
class KvDiagnosticInfoDlg : public QDialog {
    Q_OBJECT
public:
    struct Column {
        QString m_sTitle;
        int m_nWidth;
    };
    KvDiagnosticInfoDlg(const QString& title, const std::vector<Column>& columns,
                        const std::vector<QStringList>& rows, QWidget* parent);
};
