#pragma once
// The Qt companion of the decoder camera module: it answers the cameras'
// page, apply and sheet requests of the toolkit's dialog hook for the decoder
// cameras, building their pages into a program's sheet (a QTabWidget),
// applying them, and showing them as a dialog of their own. Requests for
// cameras of other kinds go to the handlers registered before, so a program
// keeps the pages of its other cameras.
//
// Failures of an Apply are shown through the toolkit's message box with the
// camera's own text.

#include <QPointer>
#include <map>
#include <vector>

#include "KvDialogHook.h"
#include "KvResultCodes.h"

class QTabWidget;
class QWidget;
class KvVideoDecoderInputPage;
class KvVideoDecoderImagePage;
class KvVideoDecoderSAAPage;

class KvCameraInterface;

class KvVideoDecoderDialogHook {
public:
    // Registers itself, in front of the handlers in place; the destructor
    // puts those back.
    KvVideoDecoderDialogHook();
    ~KvVideoDecoderDialogHook();
    KvVideoDecoderDialogHook(const KvVideoDecoderDialogHook&) = delete;
    KvVideoDecoderDialogHook& operator=(const KvVideoDecoderDialogHook&) = delete;

    // sheet: the program's QTabWidget.
    KvResult AddPropertyPage(KvCameraInterface& camera, void* sheet);
    // Applies every page of the camera.
    KvResult OnApply(KvCameraInterface& camera);
    // parent: a QWidget or null. 0 when the user pressed OK, 1 for Cancel.
    KvResult ShowDialog(KvCameraInterface& camera, void* parent);

private:
    struct Pages {
        QPointer<KvVideoDecoderInputPage> m_pInput;
        QPointer<KvVideoDecoderImagePage> m_pImage;
        QPointer<KvVideoDecoderSAAPage> m_pSAA;
    };
    bool IsDecoder(KvCameraInterface& camera) const;

    // One name of the camera's interface: decoder cameras here, the others
    // to the handler this one replaced.
    KvDialogHandler Chain(const char* dialog,
                          KvResult (KvVideoDecoderDialogHook::*own)(KvCameraInterface&, void*));
    KvResult ApplyRequest(KvCameraInterface& camera, void*) { return OnApply(camera); }

    struct Registration {
        const char* m_pDialog;
        KvDialogHandler m_Previous;
    };
    std::vector<Registration> m_Registrations;
    std::map<KvCameraInterface*, Pages> m_Pages;
};
