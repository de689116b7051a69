/*
 * Property-page object for the terminal settings. CreatePluginWindow builds a page from a copy of
 * the hub's current settings. Apply hands the page's edited values to the hub, which stores them
 * and calls every listening view.
 */
#include "ScrivelObjects.h"
#include "TelvaneHandles.h"
#include "TerminalPropsPage.h"

HRESULT TerminalViewProps::GetObjectID(GUID* id) {
    if (!id) {
        return E_POINTER;
    }
    *id = TERMINAL_PROPS_ID;
    return S_OK;
}

HRESULT TerminalViewProps::GetObjectName(BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    *name = ComAllocBstr("Terminal View");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT TerminalViewProps::GetWindowIcon(HICON* result) {
    // The out value is cleared even though no icon is offered.
    if (result) {
        *result = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT TerminalViewProps::CreatePluginWindow(HWND parent, HWND* result) {
    if (!result) {
        return E_POINTER;
    }
    auto* page = new TerminalPropsPage(TelvaneWidget(parent), m_pSettings->Get());
    page->hide();
    m_pWindow = page;
    *result = TelvaneHandle(page);
    return S_OK;
}

HRESULT TerminalViewProps::GetPropsType(PROPS_TYPE* result) {
    if (!result) {
        return E_POINTER;
    }
    *result = PT_VIEWPROPS;
    return S_OK;
}

HRESULT TerminalViewProps::Apply() {
    // Without a page nothing was edited, and the call still succeeds.
    if (m_pWindow) {
        m_pSettings->Apply(m_pWindow->Edited());
    }
    return S_OK;
}

void* TerminalViewProps::Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IPluginProps || iid == IID_IPluginWindow ||
        iid == IID_IPluginObject) {
        return static_cast<IPluginProps*>(this);
    }
    return nullptr;
}
