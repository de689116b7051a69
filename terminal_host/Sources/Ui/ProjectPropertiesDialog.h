/*
 * Declares a tabbed dialog over a ProjectDocument that keeps its own copies of the plug-in table,
 * the removed plug-ins, the transport and the active property page. Callers read these copies
 * through the const accessors. Each tab comes from its own Build method. The m_n counters are
 * plain ints kept beside the widget pointers, and accept and done are overridden.
 */
#pragma once
// "Project Properties": the plug-ins of the project (dialog 113), their
// property pages (116) and the transport (115), on working copies that
// replace the project's own only when the user confirms.

#include <QDialog>
#include <QPointer>

#include "ProjectDocument.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTabWidget;

class ProjectPropertiesDialog : public QDialog {
public:
    ProjectPropertiesDialog(QWidget* parent, ProjectDocument& document);
    ~ProjectPropertiesDialog() override;

    // These accessors return references into the dialog's own members, so they stay valid only
    // while the dialog object lives.
    const PluginTable& WorkingPlugins() const { return m_Plugins; }
    std::vector<CLSID> RemovedPlugins() const;
    const std::optional<TransportRecord>& WorkingTransport() const { return m_Transport; }
    const ActivePropPage& ActivePage() const { return m_ActivePage; }

    void accept() override;
    void done(int result) override;

private:
    // One property-page entry: the plug-in it belongs to, that plug-in's IPluginProps and, once
    // made, its window.
    struct Page {
        CLSID m_PluginId;
        ComPtr<IPluginProps> m_pProps;
        // A QPointer turns null by itself when its widget is destroyed, so testing it for null
        // tells whether the window still exists.
        QPointer<QWidget> m_pWindow;
        bool m_bCreated = false;
    };

    QWidget* BuildPluginsPage();
    QWidget* BuildPropertiesPage();
    QWidget* BuildTransportPage();
    void FillPluginList();
    void TakePluginChecks();  // leaving the plug-ins page
    void FillPropertyPages();
    void ShowPage(int row);
    void FillTransports();
    void RegisterLibrary(bool unregister);
    void OnPageChanged(int index);

    ProjectDocument& m_Document;
    PluginTable m_Plugins;
    PluginTable m_Removed;
    std::optional<TransportRecord> m_Transport;
    ActivePropPage m_ActivePage;
    int m_nChanges = 0;
    int m_nPagesFilledAt = -1;
    int m_nTransportsFilledAt = -1;
    int m_nCurrentPage = 0;

    QTabWidget* m_pSheet = nullptr;
    QListWidget* m_pPluginList = nullptr;
    QListWidget* m_pPageList = nullptr;
    QStackedWidget* m_pPageArea = nullptr;
    QComboBox* m_pTransportList = nullptr;
    std::vector<Page> m_Pages;
    std::vector<TransportRecord> m_Transports;
};
