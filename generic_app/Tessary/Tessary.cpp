// Tessary: the generic camera program. It connects to a camera of any
// camera module behind a ZE Redeze, or to a GigE Vision device, and offers
// the low-level tools a support engineer needs.
#include "KvAppMain.h"
#include "KvGigEVisionDialogs.h"
#include "KvMakerGuiLibrary.h"
#include "KvSettings.h"
#include "TessaryOptions.h"

namespace {

const char* const USAGE =
    "Usage: Tessary [options] [CONFIGURATION.xml]\n"
    "The generic camera program: connects to a camera of any camera module behind a ZE\n"
    "Redeze, or to a GigE Vision device, acquires images and debugs the "
    "device.\n" KV_PROGRAM_OPTIONS_USAGE
    "Settings are kept in $XDG_CONFIG_HOME/Varkel Inc/Tessary.ini (~/.config when\n"
    "XDG_CONFIG_HOME is not set), the configuration used last in last_config.xml in the\n"
    "folder of the same name beside it. The values \"Debug Interface\", \"Enable GenAPI\",\n"
    "\"Skip Splash\" and \"Medium Mode\" there switch the program's optional features.\n"
    "The toolkit's splash page and about box come from $FABRIK_ROOT/Binaries when present\n"
    "(QL_SKIP_SPLASH set: the program's own about box).\n";

}  // namespace

int main(int argc, char** argv) {
    KvProgramStart start;
    start.m_pUsage = USAGE;
    start.m_sVersion = QStringLiteral(KV_VERSION);
    start.m_sIcon = QStringLiteral(":/Tessary.png");
    start.m_MakeOptions = [] { return TessaryOptions(); };
    start.m_BeforeStart = [](KvApp& app) {
        // The toolkit's splash page comes first of all.
        if (app.Store().GetInt("", "Skip Splash", 0) == 0) {
            KvShowMakerSplashPage();
        }
    };
    start.m_pInstallDialogs = KvInstallGigEVisionDialogs;
    return KvRunProgram(argc, argv, start);
}
