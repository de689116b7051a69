#pragma once
// The one way headless libraries reach a user interface: they ask for a
// dialog, or for a set of property pages, by its name. The libraries stay
// headless (they are loaded into foreign hosts and command-line tools); the Qt
// libraries register the dialogs they provide, each under its own name, when
// a program installs them (the toolkit's own dialogs, the GigE Vision
// device's sheet, a camera module's pages ...). A program therefore never
// holds a list of every dialog: it installs the libraries it links. A name
// that nobody registered answers 26, and callers record "No interface
// available", so tools and tests never block on a window nobody can see.
//
// Each name is declared next to the headless call that asks for it, with the
// meaning of the request's object, parent and data pointers:
//   KV_DIALOG_SELECT_DEVICE          KvDeviceFinder.h
//   KV_DIALOG_DEVICE_PAGES           KvDevice.h
//   KV_DIALOG_SELECT_CAMERA          KvCameraRegistry.h
//   KV_DIALOG_CAMERA_SHEET, KV_DIALOG_CAMERA_PAGES, KV_DIALOG_CAMERA_APPLY
//                                    KvCameraInterface.h
//   KV_DIALOG_GIGE_SHEET, KV_DIALOG_GENICAM_XML
//                                    KvGigEVisionDevice.h
//
// Threads: registration and requests may come from any thread; a handler runs
// on the requesting thread and without any lock of this module held, so it may
// register or request other dialogs itself. Qt handlers must be asked from the
// thread of the user interface.

#include <functional>
#include <string_view>

#include "KvResultCodes.h"
#include "KvString.h"

inline constexpr const char* KV_NO_INTERFACE_TEXT = "No interface available";

struct KvDialogRequest {
    KvString m_sDialog;         // the registered name
    KvString m_sTitle;          // the window title, empty for the dialog's own
    void* m_pObject = nullptr;  // the object the dialog works on
    void* m_pParent = nullptr;  // the parent window, or the sheet that receives pages
    void* m_pData = nullptr;    // the name's own record, read and filled by the dialog
};

// Answers 0 when the dialog ended with OK (or the pages were added and
// applied), 1 when the user cancelled, another code when it failed.
using KvDialogHandler = std::function<KvResult(const KvDialogRequest&)>;

// Registers the handler of one name (an empty handler removes it) and returns
// the one it replaces.
KvDialogHandler KvSetDialogHandler(std::string_view dialog, KvDialogHandler handler);
bool KvHasDialogHandler(std::string_view dialog);

// Runs the handler registered for the request's name: its answer, or 26 when
// there is none.
KvResult KvShowDialog(const KvDialogRequest& request);

// A handler registered for the scope's life; the one it replaced comes back.
class KvDialogHandlerScope {
public:
    KvDialogHandlerScope(std::string_view dialog, KvDialogHandler handler);
    ~KvDialogHandlerScope();
    KvDialogHandlerScope(const KvDialogHandlerScope&) = delete;
    KvDialogHandlerScope& operator=(const KvDialogHandlerScope&) = delete;

private:
    KvString m_sDialog;
    KvDialogHandler m_Previous;
};
