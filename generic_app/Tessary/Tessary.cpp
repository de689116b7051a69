// Tessary: the generic camera program. It connects to a camera of any
// camera module behind a ZE Redeze, or to a GigE Vision device, and offers
// the low-level tools a support engineer needs.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "KvMakerGuiLibrary.h"
#include "KvQtMessageBox.h"
#include "KvQtSettings.h"
#include "KvSettings.h"
#include "KvToolkitDialogs.h"
#include "TessaryOptions.h"

namespace {

const char* const USAGE =
    "Usage: Tessary [options] [CONFIGURATION.xml]\n"
    "The generic camera program: connects to a camera of any camera module behind a ZE\n"
    "Redeze, or to a GigE Vision device, acquires images and debugs the device.\n"
    "\n"
    "  CONFIGURATION.xml  a configuration file to load at start-up\n"
    "  options            show the Options sheet first (also -options, --options; or hold\n"
    "                     Ctrl while the program starts)\n"
    "  --help             this text\n"
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/Varkel Inc/Tessary.ini (~/.config when\n"
    "XDG_CONFIG_HOME is not set), the configuration used last in last_config.xml in the\n"
    "folder of the same name beside it. The values \"Debug Interface\", \"Enable GenAPI\",\n"
    "\"Skip Splash\" and \"Medium Mode\" there switch the program's optional features.\n"
    "The toolkit's splash page and about box come from $FABRIK_ROOT/Binaries when present\n"
    "(QL_SKIP_SPLASH set: the program's own about box).\n";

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
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Tessary.png")));
    KvUseQtSettings();
    KvInstallQtMessageBox();
    KvInstallToolkitDialogs();

    KvApp app(TessaryOptions());
    if (app.Store().GetInt("", "Skip Splash", 0) == 0) {
        KvShowMakerSplashPage();
    }
    QStringList args = QApplication::arguments();
    args.removeFirst();
    return app.Run(args);
}
