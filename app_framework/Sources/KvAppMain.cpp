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
    KvUseQtSettings();
    KvInstallQtMessageBox();
    KvInstallToolkitDialogs();
    if (start.m_pInstallDialogs) {
        start.m_pInstallDialogs();
    }

    KvApp app(start.m_MakeOptions());
    if (start.m_BeforeStart) {
        start.m_BeforeStart(app);
    }
    QStringList args = QApplication::arguments();
    args.removeFirst();
    return app.Run(args);
}
