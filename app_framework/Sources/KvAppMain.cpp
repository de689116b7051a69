/*
 * Runs a program from its KvProgramStart description. It answers --help or -h with the usage text
 * before any Qt object exists. It sets up QApplication, and the optional argument hook may reject
 * the arguments, which ends the run with exit code 2. It then installs the settings and dialog
 * services, builds KvApp from the start's options, runs it, and passes the result through the
 * optional exit-code hook.
 */
#include "KvAppMain.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "KvQtMessageBox.h"
#include "KvQtSettings.h"
#include "KvSettings.h"
#include "KvToolkitDialogs.h"

int KvRunProgram(int argc, char** argv, const KvProgramStart& start) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(start.m_pUsage, stdout);
            return 0;
        }
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromUtf8(KV_COMPANY_NAME));
    QApplication::setApplicationVersion(start.m_sVersion);
    QApplication::setWindowIcon(QIcon(start.m_sIcon));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (QString error; start.m_TakeArguments && !start.m_TakeArguments(args, error)) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], error.toUtf8().constData(), start.m_pUsage);
        return 2;
    }
    KvUseQtSettings();
    // The message box is not installed on the offscreen platform.
    if (QApplication::platformName() != QLatin1String("offscreen")) {
        KvInstallQtMessageBox();
    }
    KvInstallToolkitDialogs();
    if (start.m_pInstallDialogs) {
        start.m_pInstallDialogs();
    }

    KvApp app(start.m_MakeOptions());
    if (start.m_BeforeStart) {
        start.m_BeforeStart(app);
    }
    const int result = app.Run(args);
    return start.m_ExitCode ? start.m_ExitCode(result) : result;
}
