/*
 * Hooks the camera dialogs so that decoder cameras get their own property pages, apply and sheet,
 * while every other camera goes on to whatever handler was set before. The constructor installs
 * one chained handler per dialog and keeps the handler each one replaced, and the destructor puts
 * those back. AddPropertyPage builds the pages and records them per camera in m_Pages. OnApply
 * reads that record to hand the pages' values to the camera, and ShowDialog wraps both in a modal
 * dialog and drops the record once it closes.
 */
#include "KvVideoDecoderDialogHook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "KvCameraInterface.h"
#include "KvMessageBox.h"
#include "KvVideoDecoderPages.h"
#include "KvVideoDecoderSAA.h"

namespace {
constexpr const char* CAPTION = "Video Decoder";
}

KvVideoDecoderDialogHook::KvVideoDecoderDialogHook() {
    // Each pair is a dialog and the member that serves it for decoders; KvSetDialogHandler returns
    // the handler it replaces, which is stored so that Chain and the destructor can reach it.
    for (const auto& [dialog, own] :
         {std::pair{KV_DIALOG_CAMERA_PAGES, &KvVideoDecoderDialogHook::AddPropertyPage},
          std::pair{KV_DIALOG_CAMERA_APPLY, &KvVideoDecoderDialogHook::ApplyRequest},
          std::pair{KV_DIALOG_CAMERA_SHEET, &KvVideoDecoderDialogHook::ShowDialog}}) {
        m_Registrations.push_back({dialog, KvSetDialogHandler(dialog, Chain(dialog, own))});
    }
}

KvVideoDecoderDialogHook::~KvVideoDecoderDialogHook() {
    for (auto& registration : m_Registrations) {
        KvSetDialogHandler(registration.m_pDialog, std::move(registration.m_Previous));
    }
}

KvDialogHandler KvVideoDecoderDialogHook::Chain(
    const char* dialog, KvResult (KvVideoDecoderDialogHook::*own)(KvCameraInterface&, void*)) {
    // The lambda reads m_Registrations when it is called, not when it is built, so it finds the
    // previous handler stored after KvSetDialogHandler returned. Dialogs are matched by pointer,
    // against the same constant passed in at registration.
    return [this, dialog, own](const KvDialogRequest& request) -> KvResult {
        auto& camera = *static_cast<KvCameraInterface*>(request.m_pObject);
        if (IsDecoder(camera)) {
            return (this->*own)(camera, request.m_pParent);
        }
        for (const auto& registration : m_Registrations) {
            if (registration.m_pDialog == dialog && registration.m_Previous) {
                return registration.m_Previous(request);
            }
        }
        return KvCode::NOT_SUPPORTED;
    };
}

bool KvVideoDecoderDialogHook::IsDecoder(KvCameraInterface& camera) const {
    // Chain checks this before handing the camera to a member, so the else branches below treat
    // any camera that is not a TVP decoder as an SAA one.
    return dynamic_cast<KvVideoDecoder*>(&camera) || dynamic_cast<KvVideoDecoderSAA*>(&camera);
}

KvResult KvVideoDecoderDialogHook::AddPropertyPage(KvCameraInterface& camera, void* sheet) {
    auto* tabs = static_cast<QTabWidget*>(sheet);
    if (!tabs) {
        return camera.SetErrorInfo("No sheet to add the pages to", KvCode::INVALID_ARGUMENT);
    }
    // operator[] creates the camera's record if it is missing, and a second call for the same
    // camera overwrites its page pointers. The pages are built without a parent; addTab makes the
    // tab widget their parent.
    Pages& pages = m_Pages[&camera];
    if (auto* tvp = dynamic_cast<KvVideoDecoder*>(&camera)) {
        pages.m_pInput = new KvVideoDecoderInputPage(*tvp);
        pages.m_pImage = new KvVideoDecoderImagePage(*tvp);
        tabs->addTab(pages.m_pInput, "Input");
        tabs->addTab(pages.m_pImage, "Image");
    } else {
        pages.m_pSAA = new KvVideoDecoderSAAPage(dynamic_cast<KvVideoDecoderSAA&>(camera));
        tabs->addTab(pages.m_pSAA, "Video Decoder");
    }
    return KvCode::OK;
}

KvResult KvVideoDecoderDialogHook::OnApply(KvCameraInterface& camera) {
    const auto found = m_Pages.find(&camera);
    if (found == m_Pages.end()) {
        return camera.SetErrorInfo("The camera's pages are not shown", KvCode::WRONG_STATE);
    }
    const Pages& pages = found->second;
    KvResult r = KvCode::OK;
    // The image page is applied only if the input page succeeded, and UpdateToCamera(true) runs
    // only after every page succeeded. Any failure shows the camera's info string in an error box.
    if (auto* tvp = dynamic_cast<KvVideoDecoder*>(&camera)) {
        if (pages.m_pInput) {
            r = tvp->ApplyInputPage(pages.m_pInput->Values());
        }
        if (r == KvCode::OK && pages.m_pImage) {
            r = tvp->ApplyImagePage(pages.m_pImage->Values());
        }
    } else if (pages.m_pSAA) {
        r = pages.m_pSAA->Apply();
    }
    if (r == KvCode::OK) {
        r = camera.UpdateToCamera(true);
    }
    if (r != KvCode::OK) {
        KvMessageBox(camera.GetInfoString().view(), CAPTION, KvMB::OK | KvMB::ICONERROR);
    }
    return r;
}

KvResult KvVideoDecoderDialogHook::ShowDialog(KvCameraInterface& camera, void* parent) {
    QDialog dialog(static_cast<QWidget*>(parent));
    dialog.setObjectName("KvVideoDecoderDialog");
    KvString name;
    camera.GetParameter(KvCameraParam::CAMERA_NAME, name);
    dialog.setWindowTitle(QString::fromStdString(name.str()));
    auto* tabs = new QTabWidget;
    // The tabs have no parent yet, so they are deleted here on failure; once they are added to the
    // layout, the dialog owns them.
    if (const KvResult r = AddPropertyPage(camera, tabs); r != KvCode::OK) {
        delete tabs;
        return r;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Apply);
    // Apply leaves the dialog open whatever the result, while OK closes it only if applying
    // worked, so a failed OK leaves the pages open for another try.
    QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked,
                     [&] { OnApply(camera); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, [&] {
        if (OnApply(camera) == KvCode::OK) {
            dialog.accept();
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    const int answer = dialog.exec();
    // The pages die with the dialog at return, so their record is dropped here to leave no
    // pointers to them.
    m_Pages.erase(&camera);
    return answer == QDialog::Accepted ? KvCode::OK : KvCode::ABORTED;
}
