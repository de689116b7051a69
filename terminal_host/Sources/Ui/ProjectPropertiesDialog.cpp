/*
 * Edits working copies of the project's plug-in set, its transport and the last shown property
 * page across three tabs, without changing the document's own plug-in map or transport. The caller
 * reads the results after exec. When the plug-ins tab is left, its check boxes are turned into
 * changes to m_Plugins, and each change increments m_nChanges. The properties and transport tabs
 * are refilled only when m_nChanges has moved since their last fill. Property page windows are
 * created the first time each page is shown. accept applies every created page, and done stores
 * the current tab as the page kind whatever the result.
 */
#include "ProjectPropertiesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ComRegistry.h"
#include "ComServer.h"
#include "PluginObjects.h"
#include "TelvaneHandles.h"
#include "TelvaneStrings.h"

namespace {
template <typename T>
T* Named(T* widget, int id) {
    // Produces names of the form "ctl" followed by the id.
    widget->setObjectName(QString("ctl%1").arg(id));
    return widget;
}
// The item data role that holds a plug-in's class id as a string.
constexpr int CLSID_ROLE = Qt::UserRole;
}  // namespace

ProjectPropertiesDialog::ProjectPropertiesDialog(QWidget* parent, ProjectDocument& document)
    : QDialog(parent),
      m_Document(document),
      m_Plugins(document.Plugins()),
      m_Transport(document.Transport()),
      m_ActivePage(document.ActivePage()) {
    setObjectName("ProjectProperties");
    setWindowTitle(QString::fromUtf8(TelvaneString::PROJECT_PROPERTIES));
    m_pSheet = new QTabWidget(this);
    m_pSheet->addTab(BuildPluginsPage(), "Plug-ins");
    m_pSheet->addTab(BuildPropertiesPage(), "Properties");
    m_pSheet->addTab(BuildTransportPage(), "Transport");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSheet);
    layout->addWidget(buttons);
    resize(560, 400);
    // The stored kind is used as a tab index; a negative kind falls back to the plug-ins tab.
    const int start = std::max(0, static_cast<int>(m_ActivePage.m_eKind));
    m_pSheet->setCurrentIndex(start);
    // Set before OnPageChanged so that starting on another tab does not read checks from the empty
    // plug-in list. The signal is connected afterwards, so setting the start tab does not call
    // OnPageChanged a second time.
    m_nCurrentPage = start;
    OnPageChanged(start);
    connect(m_pSheet, &QTabWidget::currentChanged, this, [this](int i) { OnPageChanged(i); });
}

ProjectPropertiesDialog::~ProjectPropertiesDialog() {
    // Windows that were already destroyed are null in their QPointer, so only live ones are
    // deleted.
    for (Page& page : m_Pages) {
        delete page.m_pWindow.data();
    }
}

std::vector<CLSID> ProjectPropertiesDialog::RemovedPlugins() const {
    // A plug-in the document holds that the working map no longer holds counts as removed.
    std::vector<CLSID> removed;
    for (const auto& [clsid, plugin] : m_Document.Plugins()) {
        if (!m_Plugins.contains(clsid)) {
            removed.push_back(clsid);
        }
    }
    return removed;
}

void ProjectPropertiesDialog::OnPageChanged(int index) {
    // Checks are read only when leaving the plug-ins tab, which is when the user's edits there are
    // complete.
    if (m_nCurrentPage == 0 && index != 0) {
        TakePluginChecks();
    }
    m_nCurrentPage = index;
    if (index == 0) {
        FillPluginList();
    } else if (index == 1 && m_nPagesFilledAt != m_nChanges) {
        FillPropertyPages();
    } else if (index == 2 && m_nTransportsFilledAt != m_nChanges) {
        FillTransports();
    }
}

// ---- plug-ins ----------------------------------------------------------------------

QWidget* ProjectPropertiesDialog::BuildPluginsPage() {
    auto* page = new QWidget;
    page->setObjectName("dlg113");
    m_pPluginList = Named(new QListWidget(page), 1022);
    m_pPluginList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* registerButton = Named(new QPushButton("&Register Plugin...", page), 1023);
    auto* unregisterButton = Named(new QPushButton("&Unregister Plugin...", page), 1024);
    connect(registerButton, &QPushButton::clicked, this, [this] { RegisterLibrary(false); });
    connect(unregisterButton, &QPushButton::clicked, this, [this] { RegisterLibrary(true); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(registerButton);
    buttons->addWidget(unregisterButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_pPluginList);
    layout->addLayout(buttons);
    return page;
}

void ProjectPropertiesDialog::FillPluginList() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_pPluginList->clear();
    for (const CLSID& clsid : ComRegistry::ClassesImplementing(CATID_TerminalPlugin)) {
        const auto entry = ComRegistry::FindClass(clsid);
        // Classes the registry cannot describe are left out.
        if (!entry) {
            continue;
        }
        const std::string id = ComGuidToString(clsid);
        auto* item = new QListWidgetItem(
            QString::fromStdString(entry->m_sName.empty() ? id : entry->m_sName), m_pPluginList);
        item->setData(CLSID_ROLE, QString::fromStdString(id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Checks come from the working map, so a refill shows edits not yet accepted.
        item->setCheckState(m_Plugins.contains(clsid) ? Qt::Checked : Qt::Unchecked);
    }
    QGuiApplication::restoreOverrideCursor();
}

void ProjectPropertiesDialog::TakePluginChecks() {
    for (int row = 0; row < m_pPluginList->count(); ++row) {
        QListWidgetItem* item = m_pPluginList->item(row);
        CLSID clsid;
        // Rows whose stored id does not parse are ignored.
        if (!ComGuidFromString(item->data(CLSID_ROLE).toString().toStdString(), clsid)) {
            continue;
        }
        const bool checked = item->checkState() == Qt::Checked;
        // An unchecked plug-in is kept in m_Removed, so checking it again restores the same object
        // instead of creating a new one. A transport that belongs to it is dropped.
        if (!checked && m_Plugins.contains(clsid)) {
            if (m_Transport && m_Transport->m_PluginId == clsid) {
                m_Transport.reset();
            }
            m_Removed[clsid] = m_Plugins[clsid];
            m_Plugins.erase(clsid);
            ++m_nChanges;
        } else if (checked && !m_Plugins.contains(clsid)) {
            if (m_Removed.contains(clsid)) {
                m_Plugins[clsid] = m_Removed[clsid];
                m_Removed.erase(clsid);
            } else {
                ComPtr<ITerminalPlugin> plugin;
                // On failure the user sees the error, the box is unchecked again, and no change is
                // counted.
                const HRESULT hr = CreateTerminalPlugin(clsid, plugin);
                if (FAILED(hr)) {
                    TelvaneMessage(TelvaneFormat(TelvaneString::CANT_LOAD_PLUGIN,
                                                 {item->text().toStdString(), ComErrorText(hr)}));
                    item->setCheckState(Qt::Unchecked);
                    continue;
                }
                m_Plugins[clsid] = plugin;
            }
            // Both a restored plug-in and a newly created one count as a change.
            ++m_nChanges;
        }
    }
}

void ProjectPropertiesDialog::RegisterLibrary(bool unregister) {
    std::string path;
    // Registering uses a chosen file; unregistering uses the library of the selected class. An
    // empty path, from a cancelled dialog, no selection or an unknown class, does nothing.
    if (!unregister) {
        path = QFileDialog::getOpenFileName(this, {}, {},
                                            "Plug-in Files (*.so);;All Files (*)")
                   .toStdString();
    } else if (QListWidgetItem* item = m_pPluginList->currentItem()) {
        CLSID clsid;
        if (ComGuidFromString(item->data(CLSID_ROLE).toString().toStdString(), clsid)) {
            if (const auto entry = ComRegistry::FindClass(clsid)) {
                path = entry->m_sLibrary;
            }
        }
    }
    if (path.empty()) {
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const HRESULT hr = ComRegisterServerLibrary(path, unregister);
    QGuiApplication::restoreOverrideCursor();
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
        return;
    }
    // Checks are taken before the list is rebuilt, so pending edits carry into the new list.
    TakePluginChecks();
    FillPluginList();
}

// ---- properties --------------------------------------------------------------------

QWidget* ProjectPropertiesDialog::BuildPropertiesPage() {
    auto* page = new QWidget;
    page->setObjectName("dlg116");
    auto* splitter = new QSplitter(page);
    m_pPageList = new QListWidget(splitter);
    m_pPageList->setObjectName("PropertyPageList");
    m_pPageArea = Named(new QStackedWidget(splitter), 1021);
    // Index 0 is the blank page shown for headings and when nothing is selected.
    m_pPageArea->addWidget(new QWidget);  // nothing chosen
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 380});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter);
    connect(m_pPageList, &QListWidget::currentRowChanged, this, [this](int row) { ShowPage(row); });
    return page;
}

void ProjectPropertiesDialog::FillPropertyPages() {
    m_nPagesFilledAt = m_nChanges;
    // Blocked so that clearing and filling the list cannot run ShowPage on rows that are about to
    // change.
    const QSignalBlocker block(m_pPageList);
    m_pPageList->clear();
    m_pPageArea->setCurrentIndex(0);
    // Windows of the previous fill are destroyed; each page's window is created again when that
    // page is shown.
    for (Page& page : m_Pages) {
        delete page.m_pWindow.data();
    }
    m_Pages.clear();
    struct Group {
        std::string_view m_sHeading;
        std::vector<size_t> m_Members;
    } groups[3] = {{TelvaneString::VIEWS, {}}, {TelvaneString::TRANSPORTS, {}},
                   {TelvaneString::COMMON, {}}};
    for (auto& [clsid, plugin] : m_Plugins) {
        for (ComPtr<IPluginProps>& props : CollectPropertyPages(plugin.Get())) {
            PROPS_TYPE type = PT_COMMONPROPS;
            // The result is not checked, so the type keeps its default and an unreported type
            // groups as common.
            props->GetPropsType(&type);
            const size_t group = type == PT_VIEWPROPS ? 0 : type == PT_TRANSPORTPROPS ? 1 : 2;
            groups[group].m_Members.push_back(m_Pages.size());
            m_Pages.push_back(Page{clsid, props, nullptr, false});
        }
    }
    int select = -1;
    for (const Group& group : groups) {
        if (group.m_Members.empty()) {
            continue;
        }
        auto* heading = new QListWidgetItem(QString::fromUtf8(group.m_sHeading), m_pPageList);
        // Headings carry -1 so that ShowPage shows the blank page for them, and they are enabled
        // but not selectable.
        heading->setData(Qt::UserRole, -1);
        heading->setFlags(Qt::ItemIsEnabled);
        for (const size_t index : group.m_Members) {
            Page& page = m_Pages[index];
            const std::string name = PluginObjectName(page.m_pProps.Get()).value_or("");
            auto* item = new QListWidgetItem("    " + QString::fromStdString(name), m_pPageList);
            item->setData(Qt::UserRole, static_cast<int>(index));
            if (page.m_PluginId == m_ActivePage.m_PluginId &&
                PluginObjectId(page.m_pProps.Get()) == m_ActivePage.m_PageId) {
                // The row of the page that was shown last is reselected.
                select = m_pPageList->count() - 1;
            }
        }
    }
    if (select >= 0) {
        m_pPageList->setCurrentRow(select);
        // Called directly because the blocked list emits no row change.
        ShowPage(select);
    }
}

void ProjectPropertiesDialog::ShowPage(int row) {
    // No row, or a heading row, shows the blank page.
    const int index = row >= 0 ? m_pPageList->item(row)->data(Qt::UserRole).toInt() : -1;
    if (index < 0) {
        m_pPageArea->setCurrentIndex(0);
        return;
    }
    Page& page = m_Pages[static_cast<size_t>(index)];
    // Creation is tried only once per page; after a failure the area keeps its previous page.
    if (!page.m_bCreated) {
        page.m_bCreated = true;
        HWND window = nullptr;
        if (SUCCEEDED(page.m_pProps->CreatePluginWindow(TelvaneHandle(m_pPageArea), &window)) &&
            window) {
            page.m_pWindow = TelvaneWidget(window);
            m_pPageArea->addWidget(page.m_pWindow);
        }
    }
    if (page.m_pWindow) {
        m_pPageArea->setCurrentWidget(page.m_pWindow);
        page.m_pWindow->show();
    }
    // Only pages that report an id become the remembered page.
    if (const auto id = PluginObjectId(page.m_pProps.Get())) {
        m_ActivePage.m_PluginId = page.m_PluginId;
        m_ActivePage.m_PageId = *id;
    }
}

// ---- transport ---------------------------------------------------------------------

QWidget* ProjectPropertiesDialog::BuildTransportPage() {
    auto* page = new QWidget;
    page->setObjectName("dlg115");
    auto* label = new QLabel("&Transport:", page);
    m_pTransportList = Named(new QComboBox(page), 1025);
    m_pTransportList->setMinimumContentsLength(28);
    label->setBuddy(m_pTransportList);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(m_pTransportList);
    layout->addStretch();
    connect(m_pTransportList, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Item data is an index into m_Transports, because sorting makes combo rows differ from
        // that order. Index -1 (empty list) changes nothing.
        if (index >= 0) {
            m_Transport = m_Transports[static_cast<size_t>(
                m_pTransportList->itemData(index).toInt())];
        }
    });
    return page;
}

void ProjectPropertiesDialog::FillTransports() {
    m_nTransportsFilledAt = m_nChanges;
    const QSignalBlocker block(m_pTransportList);
    m_pTransportList->clear();
    m_Transports.clear();
    const std::optional<GUID> current =
        m_Transport ? PluginObjectId(m_Transport->m_pTransport.Get()) : std::nullopt;
    std::vector<std::pair<QString, int>> entries;
    int match = -1;
    for (auto& [clsid, plugin] : m_Plugins) {
        for (ComPtr<IPluginTransport>& transport : CollectTransports(plugin.Get())) {
            const int index = static_cast<int>(m_Transports.size());
            if (current && m_Transport->m_PluginId == clsid &&
                PluginObjectId(transport.Get()) == current) {
                match = index;
                // The record in use stays the one the project holds.
                m_Transports.push_back(*m_Transport);
            } else {
                m_Transports.push_back(TransportRecord{clsid, plugin, transport});
            }
            entries.emplace_back(
                QString::fromStdString(PluginObjectName(transport.Get()).value_or("")), index);
        }
    }
    // Sorts by name, then by index, so equal names keep their collection order.
    std::sort(entries.begin(), entries.end());  // a sorted list
    for (const auto& [text, index] : entries) {
        m_pTransportList->addItem(text, index);
    }
    // A transport that is no longer offered is dropped and no row is selected.
    if (match < 0) {
        m_Transport.reset();
        m_pTransportList->setCurrentIndex(-1);
    } else {
        // findData maps the m_Transports index to its sorted row. Signals are blocked, so
        // m_Transport stays the project's record.
        m_pTransportList->setCurrentIndex(m_pTransportList->findData(match));
    }
}

void ProjectPropertiesDialog::accept() {
    // Still on the plug-ins tab, the checks have not been taken yet.
    if (m_nCurrentPage == 0) {
        TakePluginChecks();
    }
    // Only pages whose window was created are applied.
    for (Page& page : m_Pages) {
        if (page.m_pWindow) {
            page.m_pProps->Apply();
        }
    }
    QDialog::accept();
}

void ProjectPropertiesDialog::done(int result) {
    // The current tab index is stored as the kind, so the next opening starts on the same tab.
    m_ActivePage.m_eKind = static_cast<PropPageKind>(m_pSheet->currentIndex());
    QDialog::done(result);
}
