/*
 * Answers the driver's dialog requests through the toolkit's dialog hook. One handler shows the
 * configuration window for IP_CONFIG_DIALOG_RESOURCE, and two more show a Qt file dialog for open
 * and save requests. Each handler casts the request's m_pObject to the record its name implies,
 * writes the outcome back into that record and maps it to a KvResult.
 */
#include "CaptaluvoUi.h"

#include <QFileDialog>
#include <QStringList>
#include <memory>
#include <string_view>

#include "CaptaluvoConfigWindow.h"
#include "IpCaptureDriver.h"
#include "IpDialog.h"
#include "KvDialogHook.h"
#include "KvMessageBox.h"

namespace {

// "Description (*.x)" and "*.x" pairs as Qt writes a filter list.
QString QtFilter(const std::vector<KvString>& pairs) {
    QStringList filters;
    // Elements alternate description, pattern; an odd last element is dropped. {"Grabber
    // Configuration File", "*.grb"} gives "Grabber Configuration File (*.grb)". A description that
    // already contains its pattern is kept as is, and the filters are joined with ";;".
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const QString description = QString::fromUtf8(pairs[i].c_str_ascii());
        const QString pattern = QString::fromUtf8(pairs[i + 1].c_str_ascii());
        filters << (description.contains(pattern) ? description
                                                  : description + " (" + pattern + ")");
    }
    return filters.join(";;");
}

int AskForFile(IpFileName& request, bool save) {
    QFileDialog dialog(nullptr, QString::fromUtf8(request.m_sTitle.c_str_ascii()));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving always allows a new name; opening insists on an existing file only when
    // FILE_MUST_EXIST is set.
    dialog.setFileMode(save || !(request.m_nFlags & IpFileFlag::FILE_MUST_EXIST)
                           ? QFileDialog::AnyFile
                           : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter(request.m_Filter));
    QString suffix = QString::fromUtf8(request.m_sDefaultExtension.c_str_ascii());
    // Qt wants the suffix without the "*.", so "*.grb" becomes "grb".
    suffix.remove(QStringLiteral("*."));
    dialog.setDefaultSuffix(suffix);
    // Qt asks before overwriting by default; here it asks only when OVERWRITE_PROMPT is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     !(request.m_nFlags & IpFileFlag::OVERWRITE_PROMPT));
    if (!request.m_sFile.IsEmpty()) {
        dialog.selectFile(QString::fromUtf8(request.m_sFile.c_str_ascii()));
    }
    // On cancel, or on an accept with no selected file, request.m_sFile keeps its old value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return KvID::CANCEL;
    }
    request.m_sFile = KvString(dialog.selectedFiles().front().toUtf8().toStdString());
    return KvID::OK;
}

}  // namespace

void CaptaluvoInstallUi() {
    KvSetDialogHandler(IP_DRIVER_DIALOG_REQUEST, [](const KvDialogRequest& request) -> KvResult {
        auto* record = static_cast<IpDriverDialogRequest*>(request.m_pObject);
        // Other resources, and records without a procedure, are refused with NOT_SUPPORTED.
        if (!record || record->m_nResource != IP_CONFIG_DIALOG_RESOURCE || !record->m_pProc) {
            return KvCode::NOT_SUPPORTED;
        }
        // The host's window handle is its own, not a widget of ours: the
        // dialog stands on its own.
        CaptaluvoConfigWindow window(record->m_pProc);
        // The value the procedure gave EndDialog goes back in the record. 0 maps to OK and
        // anything else to ABORTED.
        record->m_nResult = window.Run();
        return record->m_nResult == 0 ? KvCode::OK : KvCode::ABORTED;
    });
    for (const char* name : {IP_OPEN_FILE_REQUEST, IP_SAVE_FILE_REQUEST}) {
        // The names are compared by content, not by pointer.
        const bool save = std::string_view(name) == IP_SAVE_FILE_REQUEST;
        KvSetDialogHandler(name, [save](const KvDialogRequest& request) -> KvResult {
            auto* file = static_cast<IpFileName*>(request.m_pObject);
            if (!file) {
                return KvCode::INVALID_ARGUMENT;
            }
            return AskForFile(*file, save) == KvID::OK ? KvCode::OK : KvCode::ABORTED;
        });
    }
}

void CaptaluvoRemoveUi() {
    for (const char* name :
         {IP_DRIVER_DIALOG_REQUEST, IP_OPEN_FILE_REQUEST, IP_SAVE_FILE_REQUEST}) {
        // Registering an empty handler takes the name's handler away.
        KvSetDialogHandler(name, {});
    }
}
