#pragma once
// The host's side of one plug-in view: the document calls these as views are
// added, removed, activated and handed new history.

#include "ComPtr.h"
#include "TelvaneInterfaces.h"

class DocumentView {
public:
    DocumentView(const CLSID& plugin, ComPtr<IPluginView> view)
        : m_PluginId(plugin), m_pView(std::move(view)) {}

    void Attach(IPluginDocument* document) { m_pView->OnAttachDoument(document); }
    void Detach() { m_pView->OnDetachDoument(); }
    void Update(UPDATE_INFO* info) { m_pView->OnUpdateDocument(info); }
    void Activate() { m_pView->OnActivateView(); }
    void Deactivate() { m_pView->OnDeactivateView(); }

    const CLSID& PluginId() const { return m_PluginId; }
    IPluginView* View() const { return m_pView.Get(); }

private:
    CLSID m_PluginId;
    ComPtr<IPluginView> m_pView;
};
