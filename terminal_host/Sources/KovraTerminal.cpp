// KovraTerminal: a tabbed terminal whose views, transports and property pages
// are plug-ins.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "ComRegistry.h"
#include "ComServer.h"
#include "KvQtMessageBox.h"
#include "MainFrame.h"
#include "ProjectXml.h"
#include "TelvaneInterfaces.h"
#include "TelvaneTypeLibrary.h"

namespace {

// Printed to standard output for --help, and to standard error after an unknown option.
const char* const USAGE =
    "Usage: KovraTerminal [options] [PROJECT.tlprj]\n"
    "A tabbed terminal for the cameras' consoles; views and transports are plug-ins.\n"
    "  --register-plugins   register the plug-ins installed beside the program, then exit\n"
    "  --type-library       print the identity of the Telvane type library, then exit\n"
    "  --help               this text\n"
    "Plug-in classes are registered in $XDG_CONFIG_HOME/KovraCom/Classes.ini; settings are\n"
    "kept in $XDG_CONFIG_HOME/Morvik/Telvane.ini.\n";

// Library file names looked up in ProgramFolder(); one missing from disk is skipped without
// counting as a failure.
const char* const SHIPPED_PLUGINS[] = {"libScrivel.so", "libKovraConsoleTransport.so",
                                       "libKovraSerialTransport.so"};

// The plug-ins that come with the program are registered when they are not
// yet; false when one of them refused.
bool RegisterShippedPlugins(bool always) {
    // Stays true when nothing needs registering; one library failing does not stop the others from
    // being tried.
    bool ok = true;
    for (const char* name : SHIPPED_PLUGINS) {
        const std::string path = ProgramFolder() + "/" + name;
        bool known = false;
        // A library already registered at this path is left alone.
        for (const CLSID& clsid : ComRegistry::ClassesImplementing(CATID_TerminalPlugin)) {
            const auto entry = ComRegistry::FindClass(clsid);
            // The library path must match exactly, so the same library reached through another
            // path counts as unknown.
            known = known || (entry && entry->m_sLibrary == path);
        }
        // With always (from --register-plugins), a library already known is registered again.
        if ((always || !known) && QFile::exists(QString::fromStdString(path))) {
            if (FAILED(ComRegisterServerLibrary(path))) {
                std::fprintf(stderr, "KovraTerminal: %s\n", ComGetErrorDescription().c_str());
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QString project;
    // Options are handled in order, and --help, --register-plugins or --type-library exits at
    // once, before the Qt application exists. A later plain argument replaces an earlier one, so
    // only the last project path is kept.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--register-plugins") == 0) {
            return RegisterShippedPlugins(true) ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--type-library") == 0) {
            // The library's path is the program itself, the same entry that is registered at
            // start-up below.
            const ComTypeLibEntry typeLib = TelvaneTypeLibrary(ProgramFolder() + "/KovraTerminal");
            std::printf("%s %s version %u.%u locale %u \"%s\" (resource %s %d, language %u)\n",
                        typeLib.m_sName.c_str(), ComGuidToString(typeLib.m_Libid).c_str(),
                        typeLib.m_nMajor, typeLib.m_nMinor, typeLib.m_nLocale,
                        typeLib.m_sHelpString.c_str(), TELVANE_TYPELIB_RESOURCE_TYPE,
                        TELVANE_TYPELIB_RESOURCE_ID, TELVANE_TYPELIB_LANGUAGE);
            return 0;
        }
        // Any other argument starting with '-' ends the program with status 2, including a lone
        // "-".
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "KovraTerminal: unknown option %s\n%s", argv[i], USAGE);
            return 2;
        }
        project = QString::fromLocal8Bit(argv[i]);
    }
    QApplication application(argc, argv);
    application.setApplicationName("KovraTerminal");
    // Beside the program in the build tree, from the icon theme once installed.
    const QString icon = QString::fromStdString(ProgramFolder()) + "/kovra-terminal.png";
    application.setWindowIcon(QFile::exists(icon) ? QIcon(icon)
                                                  : QIcon::fromTheme("kovra-terminal"));
    KvInstallQtMessageBox();
    ComRegistry::RegisterTypeLib(TelvaneTypeLibrary(ProgramFolder() + "/KovraTerminal"));
    // The result is ignored here; failures are only reported on standard error.
    RegisterShippedPlugins(false);

    int status = 0;
    {
        // The frame lives in its own scope so that it is destroyed before CoFreeUnusedLibraries
        // runs.
        MainFrame frame;
        frame.show();
        frame.StartProject();
        // A relative project path is resolved against the current directory, and the project is
        // opened after StartProject.
        if (!project.isEmpty()) {
            frame.OpenProject(QDir::current().absoluteFilePath(project));
        }
        status = application.exec();
    }
    CoFreeUnusedLibraries();
    return status;
}
