#pragma once
// The host's dialogs as drivers use them: a dialog of the driver's own
// (a resource number and a dialog procedure) shown modally, and the file
// dialogs. The host is headless; a program with an event loop installs,
// through the toolkit's dialog hook (KvDialogHook.h), the windows that answer
// the requests named below. Without them every dialog answers that no
// interface is available.
//
// A dialog procedure is called with IP_WM_INITDIALOG when the dialog opens
// and IP_WM_COMMAND with a control's id in wParam when a button is pressed
// (IP_IDOK, IP_IDCANCEL, or the control's own id); its window argument is the
// dialog's IpDialogWindow. It ends the dialog with EndDialog.

#include <cstdint>
#include <vector>

#include "KvString.h"

inline constexpr uint32_t IP_WM_INITDIALOG = 0x0110;
inline constexpr uint32_t IP_WM_COMMAND = 0x0111;
inline constexpr int32_t IP_IDOK = 1;
inline constexpr int32_t IP_IDCANCEL = 2;

using IpDialogProc = intptr_t (*)(void* window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);

// What a dialog procedure may do with its window; controls by id.
class IpDialogWindow {
public:
    virtual ~IpDialogWindow() = default;
    virtual void SetItemText(int32_t id, const KvString& text) = 0;
    virtual KvString GetItemText(int32_t id) const = 0;
    // Drop-down lists.
    virtual void ResetList(int32_t id) = 0;
    virtual void AddListItem(int32_t id, const KvString& text) = 0;
    virtual void SetListSelection(int32_t id, int32_t index) = 0;
    // -1 when nothing is selected.
    virtual int32_t GetListSelection(int32_t id) const = 0;
    virtual KvString GetListItem(int32_t id, int32_t index) const = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Closes the dialog; IpDialogBox answers the result.
    virtual void EndDialog(intptr_t result) = 0;
};

// The request a window program answers for a driver's dialog (the toolkit
// dialog hook's request "ImageProDriverDialog", whose object is this record
// and whose parent is the owner window).
inline constexpr const char* IP_DRIVER_DIALOG_REQUEST = "ImageProDriverDialog";
struct IpDriverDialogRequest {
    int32_t m_nResource = 0;
    IpDialogProc m_pProc = nullptr;
    intptr_t m_nResult = -1;  // what the procedure gave EndDialog
};

// A file dialog: requests "ImageProOpenFile" and "ImageProSaveFile", whose
// object is this record.
inline constexpr const char* IP_OPEN_FILE_REQUEST = "ImageProOpenFile";
inline constexpr const char* IP_SAVE_FILE_REQUEST = "ImageProSaveFile";
namespace IpFileFlag {
inline constexpr uint32_t PATH_MUST_EXIST = 0x0800;
inline constexpr uint32_t FILE_MUST_EXIST = 0x1000;
inline constexpr uint32_t OVERWRITE_PROMPT = 0x0002;
inline constexpr uint32_t EXPLORER = 0x80000;
inline constexpr uint32_t RESIZABLE = 0x800000;
}  // namespace IpFileFlag
struct IpFileName {
    void* m_pOwner = nullptr;
    KvString m_sTitle;
    // Pairs of description and pattern: "Configuration Files (*.xml)", "*.xml", ...
    std::vector<KvString> m_Filter;
    KvString m_sDefaultExtension;
    uint32_t m_nFlags = 0;
    uint32_t m_nMaxPath = 260;  // the longest name the caller takes
    KvString m_sFile;           // in: the initial name; out: the chosen one
};

extern "C" {
// Shows the dialog modally: what its procedure gave EndDialog, or -1 when it
// could not be shown (no interface available).
intptr_t IpDialogBox(int32_t resource, void* parent, IpDialogProc proc);
}
// True and the chosen name; false when cancelled or no interface is available.
bool IpGetOpenFileName(IpFileName& request);
bool IpGetSaveFileName(IpFileName& request);
