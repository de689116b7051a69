/*
 * Builds the path of a maker GUI library under the FABRIK_ROOT folder and loads it at most once.
 * It calls the library's splash and about-box functions when they are present, and returns false
 * otherwise so callers can fall back.
 */
#include "KvMakerGuiLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "KvMakerGui.h"

namespace {

// Loads the library once; null when it cannot be.
void* Library() {
    // The lambda runs once per process; a failed load stays null and is never retried.
    static void* const handle = [] {
        const QString path = KvMakerGuiLibraryPath(QCoreApplication::applicationFilePath());
        return path.isEmpty() ? nullptr : dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    }();
    return handle;
}

template <typename Function>
Function* Find(const char* name) {
    void* library = Library();
    return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

}  // namespace

QString KvMakerGuiLibraryPath(const QString& programPath) {
    const QByteArray root = qgetenv("FABRIK_ROOT");
    if (root.isEmpty()) {
        return {};
    }
    // A program path containing "Tessary64" selects KV_MAKER_GUI_LIBRARY_64; the result is
    // <root>/Binaries/<name>.
    const bool wide = programPath.contains(QLatin1String("Tessary64"));
    return QDir(QFile::decodeName(root))
        .filePath(QStringLiteral("Binaries/") +
                  QLatin1String(wide ? KV_MAKER_GUI_LIBRARY_64 : KV_MAKER_GUI_LIBRARY));
}

bool KvShowMakerSplashPage() {
    auto* show = Find<KvShowSplashPageFunction>(KV_SHOW_SPLASH_PAGE);
    if (!show) {
        return false;
    }
    show(2);
    return true;
}

bool KvShowMakerAboutBox(QWidget* sheet) {
    // Any value of the variable, even an empty one, skips the maker box and leaves the caller to
    // show its own.
    if (qEnvironmentVariableIsSet("QL_SKIP_SPLASH")) {
        return false;
    }
    auto* show = Find<KvShowAboutBoxFunction>(KV_SHOW_ABOUT_BOX);
    if (!show) {
        return false;
    }
    show(sheet);
    return true;
}
