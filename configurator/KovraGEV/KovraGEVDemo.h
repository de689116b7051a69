#pragma once
// What KovraGEV does for a run nobody sits in front of (scripts/demo): the
// detection dialog answered with the device at a given address, the
// acquisition page shown and continuous acquisition started on it once the
// program connected,
// and, after a number of seconds, pictures of the main sheet and of the
// display window, the frames the display showed and the statistics the page
// shows, written into a folder, then a picture of the configurator page beside
// the live frame, after which the program ends. Everything else
// (detection at start-up, identification, connection) is the program's own
// start-up as its settings ask.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <set>

class KvApp;
class KvDialogHandlerScope;

struct KovraGEVDemoOptions {
    QString m_sDevice;        // --device ADDRESS
    bool m_bAcquire = false;  // --acquire
    QString m_sSnapshotDir;   // --snapshot DIR
    int m_nSeconds = 5;       // --seconds N

    // Takes the options above out of the arguments (the rest is the
    // program's command line); false with the reason when one is malformed.
    bool Parse(QStringList& args, QString& error);
    bool Any() const { return !m_sDevice.isEmpty() || m_bAcquire || !m_sSnapshotDir.isEmpty(); }
};

class KovraGEVDemo : public QObject {
    Q_OBJECT
public:
    // Installs the detection answer; the rest follows the application's
    // state once its main sheet runs.
    KovraGEVDemo(KvApp& app, KovraGEVDemoOptions options);
    ~KovraGEVDemo() override;

    // The program's exit code: with a snapshot folder, 0 only when the
    // display showed frames and the pictures were written.
    int ExitCode() const { return m_nExitCode; }

private:
    void Tick();
    void StartAcquisition();
    void SaveFrame();
    void Finish();
    // The configurator page while frames keep coming, saved beside the
    // display window's frame once its status line has been read.
    void ShowConfigurator();
    void SaveConfigurator();
    bool SavePages();
    void Fail(const QString& why);
    // The statistics as the acquisition page shows them, one "label: text" a line.
    QString Statistics() const;

    KvApp& m_App;
    KovraGEVDemoOptions m_Options;
    std::unique_ptr<KvDialogHandlerScope> m_pDeviceAnswer;  // the detection's answer
    QTimer m_Timer;
    QElapsedTimer m_Since;  // since the program started, then since acquisition started
    bool m_bStarted = false;
    std::set<uint32_t> m_SavedFrames;
    int m_nExitCode = 0;
};
