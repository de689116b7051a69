// KovraGEV: the camera program of the suite. It finds a ZE Redeze with a
// Kovra camera, or a GigE Vision camera, on the network, connects to it and
// works with it on the pages of one main sheet.
#include <memory>

#include "KovraCameraCommands.h"
#include "KovraGEVDemo.h"
#include "KovraGEVPages.h"
#include "KvAppMain.h"
#include "KvGigEVisionDialogs.h"

namespace {

// Adjacent literals join at compile time, so KV_PROGRAM_OPTIONS_USAGE has to expand to a string
// literal. The whole text reaches the program start as m_pUsage.
const char* const USAGE =
    "Usage: KovraGEV [options] [CONFIGURATION.xml]\n"
    "The Kovra GigEVision Application: finds a ZE Redeze with a Kovra camera, or a GigE\n"
    "Vision camera, on the network, connects to it and acquires images.\n" KV_PROGRAM_OPTIONS_USAGE
    "For a run nobody sits in front of (scripts/demo):\n"
    "  --device ADDRESS   the detection dialog answered with the device at ADDRESS\n"
    "  --acquire          start continuous acquisition once connected\n"
    "  --snapshot DIR     after --seconds N (default 5) of acquisition, write the main\n"
    "                     sheet, the display window, the frames shown and the statistics\n"
    "                     into DIR, then the configurator page beside the live frame\n"
    "                     (configurator.png) and every page of the sheet\n"
    "                     (page-NAME.png), and end: exit code 0 only when frames\n"
    "                     were shown\n"
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/Varkel Inc/Kovra GigEVision Application.ini\n"
    "(~/.config when XDG_CONFIG_HOME is not set), the configuration used last in\n"
    "last_config.xml in the folder of the same name beside it.\n";

}  // namespace

// main only fills a KvProgramStart with callbacks and hands it to KvRunProgram. The lambdas
// capture demoOptions and demo by reference, and as locals of main both live until KvRunProgram
// returns.
int main(int argc, char** argv) {
    KovraGEVDemoOptions demoOptions;
    std::unique_ptr<KovraGEVDemo> demo;
    KvProgramStart start;
    start.m_pUsage = USAGE;
    start.m_sVersion = QStringLiteral(KV_VERSION);
    start.m_sIcon = QStringLiteral(":/KovraGEV.png");
    start.m_MakeOptions = [] {
        KvAppOptions options;
        options.m_Pages = KovraGEVPages();
        options.m_OptionsPages = KovraGEVOptionsPages();
        KovraAddCameraCommands(options);
        return options;
    };
    // The demo options' parser gets the argument list by reference, along with an error text, and
    // its result goes back to the start.
    start.m_TakeArguments = [&](QStringList& args, QString& error) {
        return demoOptions.Parse(args, error);
    };
    // A demo object is made only when some demo option was given, so a plain interactive run keeps
    // demo null.
    start.m_BeforeStart = [&](KvApp& app) {
        if (demoOptions.Any()) {
            demo = std::make_unique<KovraGEVDemo>(app, demoOptions);
        }
    };
    // With a demo, its own exit code replaces the program's result, which the usage text's rule of
    // exit code 0 only when frames were shown relies on.
    start.m_ExitCode = [&](int result) { return demo ? demo->ExitCode() : result; };
    start.m_pInstallDialogs = KvInstallGigEVisionDialogs;
    return KvRunProgram(argc, argv, start);
}
