#pragma once
// What makes the framework's dialog application the generic camera program
// Tessary: its title and settings keys, its menu and sheet button, the
// simple memory manager, its pages, its connection page with the "use
// &GenApi" box and the GenApi notice, its camera reset and about box.

#include "KvApp.h"

// configFolder: the per-user configuration folder; empty: the XDG one.
KvAppOptions TessaryOptions(const QString& configFolder = {});
