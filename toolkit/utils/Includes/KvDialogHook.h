#pragma once
// The one way headless libraries open a dialog. The user interface lives in
// the programs (or in Qt companion libraries they load); a program installs a
// handler that knows its dialogs by name. Without one, every request answers
// "No interface available" (code 26), so tools and tests never block on a
// window that nobody can see.

#include <functional>

#include "KvResultCodes.h"
#include "KvString.h"

struct KvDialogRequest {
    KvString m_sDialog;         // which dialog, e.g. "GigEVisionSheet", "GenICamXMLDlg"
    KvString m_sTitle;          // the window title, empty for the dialog's own
    void* m_pObject = nullptr;  // the object the dialog works on (its caller documents the type)
    void* m_pParent = nullptr;  // the parent window, or null
};

// Runs the dialog modally and answers KvID::OK or KvID::CANCEL (KvMessageBox.h).
using KvDialogHandler = std::function<int(const KvDialogRequest&)>;

// Installs a handler (an empty one restores the headless default) and returns
// the previous one.
KvDialogHandler KvSetDialogHandler(KvDialogHandler handler);

inline constexpr const char* KV_NO_INTERFACE_TEXT = "No interface available";

// 0 with the handler's answer; KvCode::NOT_SUPPORTED (answer KvID::CANCEL)
// when no handler is installed.
KvResult KvShowDialog(const KvDialogRequest& request, int& answer);
