// KovraGEV: the camera program of the suite. It finds a ZE Redeze with a
// Kovra camera, or a GigE Vision camera, on the network, connects to it and
// works with it on the pages of one main sheet.
#include "KovraGEVPages.h"
#include "KvAppMain.h"
#include "KvGigEVisionDialogs.h"

namespace {

const char* const USAGE =
    "Usage: KovraGEV [options] [CONFIGURATION.xml]\n"
    "The Kovra GigEVision Application: finds a ZE Redeze with a Kovra camera, or a GigE\n"
    "Vision camera, on the network, connects to it and acquires images.\n" KV_PROGRAM_OPTIONS_USAGE
    "Settings are kept in $XDG_CONFIG_HOME/Varkel Inc/Kovra GigEVision Application.ini\n"
    "(~/.config when XDG_CONFIG_HOME is not set), the configuration used last in\n"
    "last_config.xml in the folder of the same name beside it.\n";

}  // namespace

int main(int argc, char** argv) {
    return KvRunProgram(argc, argv,
                        {USAGE,
                         QStringLiteral(KV_VERSION),
                         QStringLiteral(":/KovraGEV.png"),
                         [] {
                             KvAppOptions options;
                             options.m_Pages = KovraGEVPages();
                             return options;
                         },
                         {},
                         KvInstallGigEVisionDialogs});
}
