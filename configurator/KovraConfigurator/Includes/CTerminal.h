#pragma once
// The terminal window beside the configurator's panels: the camera's console
// traffic in the output box (the last 100 lines) and a command line whose
// lines go to the camera as typed. The panels follow what a typed command
// set; "open FILE" sends the lines of a command file one after the other.

#include <QWidget>

#include "VarkelKovra.h"

class KvExternalProgramPage;
class QLineEdit;
class QPlainTextEdit;

class CTerminal : public QWidget, public VarkelKovra::IConsoleListener {
    Q_OBJECT
public:
    static constexpr int ID_OUTPUT = 1244;
    static constexpr int ID_COMMAND = 1145;
    static constexpr int MAX_LINES = 100;
    static constexpr int MAX_COMMAND = 259;
    // The camera confirms its reset only after it has booted.
    static constexpr int RESET_REPLY_WAIT_MS = 7000;

    explicit CTerminal(KvExternalProgramPage& page, QWidget* parent = nullptr);

    // The console listener: the text is appended (from any thread; it is
    // shown on the window's own).
    void OnConsoleText(KvString text) override;

    // What Enter in the command line does.
    void RunCommandLine();
    QString OutputText() const;

private:
    void AppendText(const QString& text);
    void SendLine(VarkelKovra& camera, const QString& line);
    void RunScript(VarkelKovra& camera, const QString& path);

    KvExternalProgramPage& m_Page;
    QPlainTextEdit* m_pOutput = nullptr;
    QLineEdit* m_pCommand = nullptr;
    QString m_sLastCommand;
};
