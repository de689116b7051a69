/*
 * Shows the host's dialogs through KvShowDialog: a driver dialog resource run by its procedure,
 * and open and save file choosers that fill an IpFileName request in place.
 */
#include "IpDialog.h"

#include "KvDialogHook.h"
#include "KvMessageBox.h"

namespace {

bool AskForFile(const char* dialog, IpFileName& request) {
    const KvDialogRequest ask{dialog, request.m_sTitle, &request, request.m_pOwner};
    // Fails when the chooser was not confirmed, left the file empty, or chose a path of m_nMaxPath
    // characters or more.
    return KvShowDialog(ask) == KvCode::OK && !request.m_sFile.IsEmpty() &&
           request.m_sFile.GetLength() < request.m_nMaxPath;
}

}  // namespace

intptr_t IpDialogBox(int32_t resource, void* parent, IpDialogProc proc) {
    if (!proc) {
        return -1;
    }
    IpDriverDialogRequest record{resource, proc, -1};
    const KvDialogRequest request{IP_DRIVER_DIALOG_REQUEST, "", &record, parent};
    // OK and Cancel both ended the dialog with the procedure's own result.
    const KvResult result = KvShowDialog(request);
    // Any other code means the dialog did not end normally, and it answers -1 like a missing
    // procedure.
    if (result != KvCode::OK && result != KvCode::ABORTED) {
        return -1;
    }
    return record.m_nResult;
}

bool IpGetOpenFileName(IpFileName& request) {
    return AskForFile(IP_OPEN_FILE_REQUEST, request);
}

bool IpGetSaveFileName(IpFileName& request) {
    return AskForFile(IP_SAVE_FILE_REQUEST, request);
}
