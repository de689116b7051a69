/*
 * Connects the plug-in host's view object to a TerminalWidget. The view registers with the shared
 * settings hub when constructed and drops that registration when destroyed. It holds one reference
 * on the attached document. Once CreatePluginWindow has made the window, attach, detach and update
 * calls are forwarded to it, along with command-state queries.
 */
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "ScrivelObjects.h"
#include "TelvaneHandles.h"
#include "TerminalWidget.h"

TerminalView::TerminalView(std::shared_ptr<TerminalSettingsHub> settings)
    : m_pSettings(std::move(settings)) {
    // The listener captures this; the destructor's Forget is what keeps the hub from calling a
    // destroyed view.
    m_nListenToken = m_pSettings->Listen([this] { OnSettingsChanged(); });
}

TerminalView::~TerminalView() {
    m_pSettings->Forget(m_nListenToken);
    if (m_pDocument) {
        m_pDocument->Release();
    }
}

void TerminalView::OnSettingsChanged() {
    if (m_pWindow) {
        m_pWindow->ApplySettings(m_pSettings->Get());
        // The history is read again because a new font or width changes every line break that
        // wrapping made.
        m_pWindow->FullRefresh();
    }
}

HRESULT TerminalView::GetObjectID(GUID* id) {
    if (!id) {
        return E_POINTER;
    }
    *id = TERMINAL_VIEW_ID;
    return S_OK;
}

HRESULT TerminalView::GetObjectName(BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    *name = ComAllocBstr("Terminal View");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT TerminalView::GetWindowIcon(HICON* result) {
    if (!result) {
        return E_POINTER;
    }
    // A small screen with a prompt, drawn rather than shipped as a file.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x5b, 0x70, 0x83));
    painter.setBrush(QColor(0x1d, 0x2b, 0x36));
    painter.drawRect(0, 1, 15, 13);
    painter.setPen(QPen(QColor(0x7f, 0xe0, 0x8a), 1.5));
    // A chevron and an underline inside a dark frame draw the prompt.
    painter.drawPolyline(QPolygonF({QPointF(3, 5), QPointF(6, 7.5), QPointF(3, 10)}));
    painter.drawLine(QPointF(7.5, 11), QPointF(12.5, 11));
    painter.end();
    *result = TelvaneNewIcon(QIcon(pixmap));
    return S_OK;
}

HRESULT TerminalView::CreatePluginWindow(HWND parent, HWND* result) {
    if (!result) {
        return E_POINTER;
    }
    auto* window = new TerminalWidget(TelvaneWidget(parent));
    window->hide();
    window->ApplySettings(m_pSettings->Get());
    m_pWindow = window;
    *result = TelvaneHandle(window);
    return S_OK;
}

HRESULT TerminalView::OnAttachDoument(IPluginDocument* document) {
    if (!document) {
        return E_INVALIDARG;
    }
    // The new document is referenced before the old one is released, so attaching the same
    // document again never drops its count to zero.
    document->AddRef();
    if (m_pDocument) {
        m_pDocument->Release();
    }
    m_pDocument = document;
    if (m_pWindow) {
        m_pWindow->SetDocument(document);
        m_pWindow->FullRefresh();
    }
    return S_OK;
}

HRESULT TerminalView::OnDetachDoument() {
    if (m_pWindow) {
        m_pWindow->Empty();
        m_pWindow->SetDocument(nullptr);
    }
    if (m_pDocument) {
        m_pDocument->Release();
        m_pDocument = nullptr;
    }
    return S_OK;
}

HRESULT TerminalView::OnUpdateDocument(UPDATE_INFO* info) {
    if (!info) {
        return E_INVALIDARG;
    }
    // Arguments are checked before the window, so a bad update fails even when no window exists
    // yet.
    if (!info->arrText) {
        return E_POINTER;
    }
    if (!m_pWindow) {
        return S_OK;
    }
    if (info->bFullUpdate != VARIANT_FALSE) {
        // A full update replaces everything shown, so the old text is emptied first.
        m_pWindow->Empty();
    }
    m_pWindow->AppendBytes(info->arrText, info->uLength);
    return S_OK;
}

HRESULT TerminalView::OnActivateView() {
    if (m_pWindow) {
        m_pWindow->setAcceptDrops(true);
    }
    return S_OK;
}

HRESULT TerminalView::OnDeactivateView() {
    if (m_pWindow) {
        m_pWindow->setAcceptDrops(false);
    }
    return S_OK;
}

HRESULT TerminalView::GetUIState(unsigned int command, UI_STATE* result) {
    if (!result) {
        return E_POINTER;
    }
    *result = m_pWindow ? m_pWindow->CommandState(command) : UI_DISABLED;
    return S_OK;
}

void* TerminalView::Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IPluginView || iid == IID_IPluginWindow ||
        iid == IID_IPluginObject) {
        // All four interfaces are answered by the same pointer; any other IID gives null.
        return static_cast<IPluginView*>(this);
    }
    return nullptr;
}
