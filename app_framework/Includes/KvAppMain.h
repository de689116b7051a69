#pragma once
// The main of a program built from the framework: "--help" (or "-h") prints
// the usage before anything starts; otherwise the QApplication with the
// company name, the version and the icon, the settings, message boxes (on
// the offscreen platform, where nobody could answer one, a box's text goes to
// standard error and its default button answers) and toolkit dialogs installed, and the application object made from the
// program's options runs until its sheet closes.

#include <functional>

#include "KvApp.h"

// The part of a program's usage text that every program built from the
// framework shares: the configuration file and the options of its command line.
#define KV_PROGRAM_OPTIONS_USAGE                                                             \
    "\n"                                                                                     \
    "  CONFIGURATION.xml  a configuration file to load at start-up\n"                        \
    "  options            show the Options sheet first (also -options, --options; or hold\n" \
    "                     Ctrl while the program starts)\n"                                  \
    "  --help             this text\n"                                                       \
    "\n"

struct KvProgramStart {
    const char* m_pUsage;
    QString m_sVersion;
    QString m_sIcon;  // a resource path
    std::function<KvAppOptions()> m_MakeOptions;
    // Takes the program's own options out of the command line before the
    // application object reads it; false (with the reason) refuses the
    // command line: the usage is printed and the program ends with 2. May be null.
    std::function<bool(QStringList& args, QString& error)> m_TakeArguments;
    // Runs between the application object's settings and its start.
    std::function<void(KvApp&)> m_BeforeStart;
    // The program's exit code from the application object's; null keeps it.
    std::function<int(int)> m_ExitCode;
    // Registers the dialogs of the libraries the program links besides the
    // toolkit's own (which are always registered); may be null.
    void (*m_pInstallDialogs)() = nullptr;
};

int KvRunProgram(int argc, char** argv, const KvProgramStart& start);
