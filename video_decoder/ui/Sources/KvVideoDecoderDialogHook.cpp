#include "KvVideoDecoderDialogHook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "KvDialogHook.h"
#include "KvMessageBox.h"
#include "KvVideoDecoderPages.h"
#include "KvVideoDecoderSAA.h"

namespace {
constexpr const char* CAPTION = "Video Decoder";
}

KvVideoDecoderDialogHook::KvVideoDecoderDialogHook() : m_pPrevious(KvSetCameraDialogHook(this)) {}

KvVideoDecoderDialogHook::~KvVideoDecoderDialogHook() {
    KvSetCameraDialogHook(m_pPrevious);
}

bool KvVideoDecoderDialogHook::IsDecoder(KvCameraInterface& camera) const {
    return dynamic_cast<KvVideoDecoder*>(&camera) || dynamic_cast<KvVideoDecoderSAA*>(&camera);
}

KvResult KvVideoDecoderDialogHook::AddPropertyPage(KvCameraInterface& camera, void* sheet) {
    if (!IsDecoder(camera)) {
        return m_pPrevious ? m_pPrevious->AddPropertyPage(camera, sheet)
                           : camera.SetErrorInfo(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED);
    }
    auto* tabs = static_cast<QTabWidget*>(sheet);
    if (!tabs) {
        return camera.SetErrorInfo("No sheet to add the pages to", KvCode::INVALID_ARGUMENT);
    }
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
    if (!IsDecoder(camera) || found == m_Pages.end()) {
        return m_pPrevious ? m_pPrevious->OnApply(camera)
                           : camera.SetErrorInfo(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED);
    }
    const Pages& pages = found->second;
    KvResult r = KvCode::OK;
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
    if (!IsDecoder(camera)) {
        return m_pPrevious ? m_pPrevious->ShowDialog(camera, parent)
                           : camera.SetErrorInfo(KV_NO_INTERFACE_TEXT, KvCode::NOT_SUPPORTED);
    }
    QDialog dialog(static_cast<QWidget*>(parent));
    dialog.setObjectName("KvVideoDecoderDialog");
    KvString name;
    camera.GetParameter(KvCameraParam::CAMERA_NAME, name);
    dialog.setWindowTitle(QString::fromStdString(name.str()));
    auto* tabs = new QTabWidget;
    if (const KvResult r = AddPropertyPage(camera, tabs); r != KvCode::OK) {
        delete tabs;
        return r;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Apply);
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
    m_Pages.erase(&camera);
    return answer == QDialog::Accepted ? KvCode::OK : KvCode::ABORTED;
}
