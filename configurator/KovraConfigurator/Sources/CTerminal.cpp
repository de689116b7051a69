#include "CTerminal.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "KvExternalProgramPage.h"
#include "KvQtText.h"
#include "KvUiIds.h"

namespace {

// Commands that change the image format are carried out through the panels,
// which set the parameters so that the grabber follows.
bool ChangesImageFormat(const QString& command) {
    for (const char* mnemonic : {"sbd", "sdm", "shw", "svw"}) {
        if (command.contains(QLatin1String(mnemonic))) {
            return true;
        }
    }
    return false;
}

// Help only asks, whatever command it names.
bool IsHelpLine(const QString& line) {
    return line.startsWith(QStringLiteral("h "), Qt::CaseInsensitive);
}

bool IsScriptLine(const QString& line) {
    return line.startsWith(QStringLiteral("open"), Qt::CaseInsensitive);
}

}  // namespace

CTerminal::CTerminal(KvExternalProgramPage& page, QWidget* parent) : QWidget(parent), m_Page(page) {
    m_pOutput = KvSetControlId(new QPlainTextEdit(this), ID_OUTPUT);
    m_pOutput->setReadOnly(true);
    m_pCommand = KvSetControlId(new QLineEdit(this), ID_COMMAND);
    m_pCommand->setMaxLength(MAX_COMMAND);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pOutput, 1);
    layout->addWidget(m_pCommand);
    connect(m_pCommand, &QLineEdit::returnPressed, this, &CTerminal::RunCommandLine);
}

void CTerminal::OnConsoleText(KvString text) {
    if (text.IsEmpty()) {
        return;
    }
    const QString shown = KvToQString(text);
    QMetaObject::invokeMethod(
        this, [this, shown] { AppendText(shown); }, Qt::AutoConnection);
}

QString CTerminal::OutputText() const {
    return m_pOutput->toPlainText();
}

void CTerminal::AppendText(const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    QTextCursor cursor(m_pOutput->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(plain);
    // Only the last lines are kept: a long session would otherwise grow
    // without end.
    QTextDocument* document = m_pOutput->document();
    // A text that ends with a line end leaves an empty last block.
    const int lines = document->blockCount() - (document->lastBlock().text().isEmpty() ? 1 : 0);
    if (lines > MAX_LINES) {
        QTextCursor cut(document);
        cut.movePosition(QTextCursor::Start);
        cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, lines - MAX_LINES);
        cut.removeSelectedText();
    }
    m_pOutput->verticalScrollBar()->setValue(m_pOutput->verticalScrollBar()->maximum());
}

void CTerminal::RunCommandLine() {
    VarkelKovra* camera = m_Page.Camera();
    if (!camera) {
        return;
    }
    const bool temperatureTimer = m_Page.IsTimerActive(KvExternalProgramPage::TIMER_TEMPERATURE);
    if (temperatureTimer) {
        m_Page.StopTimer(KvExternalProgramPage::TIMER_TEMPERATURE);
    }
    const QString line = m_pCommand->text().left(MAX_COMMAND);
    m_pCommand->clear();
    if (IsScriptLine(line)) {
        // The path follows "open" and one separator.
        RunScript(*camera, line.mid(5));
    } else {
        SendLine(*camera, line);
    }
    if (temperatureTimer) {
        m_Page.StartTemperatureTimer();
    }
}

void CTerminal::SendLine(VarkelKovra& camera, const QString& line) {
    const QString command = line + QChar('\r');
    KvString reply;
    const bool resetAnswer =
        m_sLastCommand.compare(QStringLiteral("rc\r"), Qt::CaseInsensitive) == 0;
    if (resetAnswer) {
        camera.SendTerminalCmd(KvFromQString(command), reply, RESET_REPLY_WAIT_MS);
    } else if (!ChangesImageFormat(command) || IsHelpLine(line)) {
        camera.SendTerminalCmd(KvFromQString(command), reply, 0);
    }
    m_Page.OnTerminalCommand(line, KvToQString(reply));
    m_sLastCommand = command;
    if (resetAnswer) {
        // A camera that reset has booted with its boot set: the camera
        // object and the panels would otherwise go on with what it held
        // before.
        m_Page.ReadBackAndRefresh();
    }
}

void CTerminal::RunScript(VarkelKovra& camera, const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        AppendText(QStringLiteral("Can not open %1\n").arg(path));
        return;
    }
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        while (line.endsWith(QChar('\n')) || line.endsWith(QChar('\r'))) {
            line.chop(1);
        }
        // The camera acts on a command at its carriage return, so every line
        // of the file gets one, as a typed line does.
        KvString reply;
        camera.SendTerminalCmd(KvFromQString(line.left(MAX_COMMAND) + QChar('\r')), reply, 0);
    }
    m_Page.ReadBackAndRefresh();
}
