#pragma once
// The camera reset: on OK the camera is told to reset ("rc", confirmed with
// "y"), the bar moves to and fro while the camera boots, and once the camera
// says "OK" (or "Error") its settings are read back and the dialog closes.
// The wait runs on a timer, so the program stays responsive while the camera
// boots; a camera that never reports back ends the wait after a limit.

#include <QDialog>
#include <QTimer>

class KvApp;
class QLabel;
class QProgressBar;
class VarkelKovra;

class CDlgReset : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_TEXT = 1202;
    static constexpr int ID_PROGRESS = 1203;
    static constexpr int ID_OK = 1;
    static constexpr int ID_CANCEL = 2;
    // The camera answers the command, then once more after the confirmation.
    static constexpr int COMMAND_DELAY_MS = 10;
    static constexpr int POLL_MS = 100;
    static constexpr int PROGRESS_TOP = 20;
    // A camera boots within seconds; one that has said nothing for this long
    // is not coming back by itself.
    static constexpr int DEFAULT_LIMIT_MS = 60000;

    CDlgReset(KvApp& app, VarkelKovra& camera, QWidget* parent = nullptr);

    // Opened on the main sheet for the application's camera; null when the
    // camera is not one of the family.
    static CDlgReset* Open(KvApp& app);

    void SetWaitLimit(int ms) { m_nLimitMs = ms; }
    bool IsWaiting() const { return m_Poll.isActive(); }

    // Escape and Cancel do nothing once the camera is resetting: it is read
    // back when it has booted.
    void reject() override;

signals:
    // The camera's settings were read back after the reset.
    void ResetDone();

private:
    void StartReset();
    void Poll();
    void Finish(const QString& failure);

    KvApp& m_App;
    VarkelKovra& m_Camera;
    QLabel* m_pText = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QTimer m_Poll;
    int m_nStep = 1;
    int m_nWaitedMs = 0;
    int m_nLimitMs = DEFAULT_LIMIT_MS;
    QString m_sBooting;  // what the camera said since the confirmation
};
