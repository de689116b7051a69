#pragma once
// The Qt companion of the decoder camera module: the camera dialog hook that
// builds the decoder cameras' pages into a program's sheet (a QTabWidget),
// applies them, and shows them as a dialog of their own. Cameras of other
// kinds go to the hook that was installed before, so a program keeps the
// pages of its other cameras.
//
// Failures of an Apply are shown through the toolkit's message box with the
// camera's own text.

#include <QPointer>
#include <map>

#include "KvCameraDialogHook.h"

class QTabWidget;
class QWidget;
class KvVideoDecoderInputPage;
class KvVideoDecoderImagePage;
class KvVideoDecoderSAAPage;

class KvVideoDecoderDialogHook : public KvCameraDialogHook {
public:
    // Installs itself, in front of the hook in place; the destructor puts
    // that one back.
    KvVideoDecoderDialogHook();
    ~KvVideoDecoderDialogHook() override;
    KvVideoDecoderDialogHook(const KvVideoDecoderDialogHook&) = delete;
    KvVideoDecoderDialogHook& operator=(const KvVideoDecoderDialogHook&) = delete;

    // sheet: the program's QTabWidget.
    KvResult AddPropertyPage(KvCameraInterface& camera, void* sheet) override;
    KvResult OnApply(KvCameraInterface& camera) override;
    // parent: a QWidget or null. 0 when the user pressed OK, 1 for Cancel.
    KvResult ShowDialog(KvCameraInterface& camera, void* parent) override;

private:
    struct Pages {
        QPointer<KvVideoDecoderInputPage> m_pInput;
        QPointer<KvVideoDecoderImagePage> m_pImage;
        QPointer<KvVideoDecoderSAAPage> m_pSAA;
    };
    bool IsDecoder(KvCameraInterface& camera) const;

    KvCameraDialogHook* m_pPrevious;
    std::map<KvCameraInterface*, Pages> m_Pages;
};
