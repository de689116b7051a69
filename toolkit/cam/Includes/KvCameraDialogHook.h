#pragma once
// The way a camera reaches a user interface. The camera libraries are headless
// (they are loaded into foreign hosts and command-line tools); a program with a
// user interface installs a hook that builds the camera's property pages and
// dialog. Without one, every call answers 26 with the toolkit's text for a
// missing interface (KV_NO_INTERFACE_TEXT, as KvShowDialog answers). Pages and
// the Apply of a sheet need more than one modal dialog, hence a hook of their
// own beside KvShowDialog.

#include "KvResultCodes.h"

class KvCameraInterface;

class KvCameraDialogHook {
public:
    virtual ~KvCameraDialogHook() = default;
    // Adds the camera's pages to a property sheet of the program (the sheet's
    // own type is the program's).
    virtual KvResult AddPropertyPage(KvCameraInterface& camera, void* sheet) = 0;
    // The sheet's Apply: the pages write their values into the camera, which
    // is then updated.
    virtual KvResult OnApply(KvCameraInterface& camera) = 0;
    // Shows the camera's configuration dialog modally; 0 when it was accepted,
    // 1 when the user cancelled.
    virtual KvResult ShowDialog(KvCameraInterface& camera, void* parent) = 0;
};

// Installs the hook (null removes it) and returns the previous one. The hook
// is not owned and must outlive its installation.
KvCameraDialogHook* KvSetCameraDialogHook(KvCameraDialogHook* hook);
KvCameraDialogHook* KvGetCameraDialogHook();
