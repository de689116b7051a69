// KovraGEV: the camera program of the suite. It finds a ZE Redeze with a
// Kovra camera, or a GigE Vision camera, on the network, connects to it and
// works with it on the pages of one main sheet.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "KovraGEVPages.h"
#include "KvApp.h"
#include "KvGigEVisionDialogs.h"
#include "KvQtMessageBox.h"
#include "KvQtSettings.h"
#include "KvToolkitDialogs.h"

namespace {

const char* const USAGE =
    "Usage: KovraGEV [options] [CONFIGURATION.xml]\n"
    "The Kovra GigEVision Application: finds a ZE Redeze with a Kovra camera, or a GigE\n"
    "Vision camera, on the network, connects to it and acquires images.\n"
    "\n"
    "  CONFIGURATION.xml  a configuration file to load at start-up\n"
    "  options            show the Options sheet first (also -options, --options; or hold\n"
    "                     Ctrl while the program starts)\n"
    "  --help             this text\n"
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/Varkel Inc/Kovra GigEVision Application.ini\n"
    "(~/.config when XDG_CONFIG_HOME is not set), the configuration used last in\n"
    "last_config.xml in the folder of the same name beside it.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Varkel Inc"));
    QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/KovraGEV.png")));
    KvUseQtSettings();
    KvInstallQtMessageBox();
    KvInstallToolkitDialogs();
    KvInstallGigEVisionDialogs();

    KvAppOptions options;
    options.m_Pages = KovraGEVPages();
    KvApp app(options);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    return app.Run(args);
}
