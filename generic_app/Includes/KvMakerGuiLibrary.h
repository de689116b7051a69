#pragma once
// The toolkit maker's GUI library: a shared library of the toolkit's
// installation, loaded at run time from the "Binaries" folder of the folder
// that FABRIK_ROOT names, that shows the maker's splash page and about box.
// Whatever goes wrong (no variable, no file, no function) is silent; once
// loaded the library stays loaded.

#include <QString>

class QWidget;

// The library's path for a program file: the 64-bit variant for a program
// whose path contains "Tessary64" (which "Tessary64_Dbg" does too). Empty
// when FABRIK_ROOT is not set.
QString KvMakerGuiLibraryPath(const QString& programPath);

// Its splash page ("ShowSplashPage" with 2); false when it could not be shown.
bool KvShowMakerSplashPage();
// Its about box ("ShowAboutBox" with the main sheet), unless QL_SKIP_SPLASH is
// set; false when it was not shown and the program shows its own.
bool KvShowMakerAboutBox(QWidget* sheet);
