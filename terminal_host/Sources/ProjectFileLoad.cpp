// Reading a project file into the document: the five readers run in file
// order; a soft problem shows its message and reading goes on, a hard one
// fails the whole load.
#include <algorithm>
#include <array>

#include "ComServer.h"
#include "PluginObjects.h"
#include "ProjectDocument.h"
#include "ProjectXml.h"
#include "TelvaneStrings.h"
#include "XmlPropertyBag.h"

namespace {

// Names of the page kinds in the file, in kind order.
constexpr std::array<const char*, 3> PAGE_KIND_NAMES = {"project-plugins", "plugin-properties",
                                                        "global-properties"};

// One GUID attribute: its text for messages ("Undefined" when unreadable)
// and the failure that kept it from being used.
struct GuidAttribute {
    // The attribute's text as read, or the UNDEFINED string when it is absent; used only in
    // messages.
    std::string m_sText;
    // Meaningful only when m_hr succeeded.
    GUID m_Value;
    // E_INVALIDARG when the attribute is missing, CO_E_CLASSSTRING when its text does not parse as
    // a GUID.
    HRESULT m_hr = S_OK;
};

// Reads one GUID attribute without showing anything, leaving each caller to decide whether a
// failure is a message or stops the read.
GuidAttribute ReadGuid(xmlNode* node, const char* name) {
    GuidAttribute attribute;
    if (!XmlAttribute(node, name, attribute.m_sText)) {
        attribute.m_sText = TelvaneString::UNDEFINED;
        attribute.m_hr = E_INVALIDARG;
    } else if (!ComGuidFromString(attribute.m_sText, attribute.m_Value)) {
        attribute.m_hr = CO_E_CLASSSTRING;
    }
    return attribute;
}

}  // namespace

// Fills ProjectDocument's private members directly from one parsed XML document. It holds
// references, so the document, the engine and the xmlDoc must outlive Run.
class ProjectFileReader {
public:
    ProjectFileReader(ProjectDocument& document, ProjectXmlEngine& engine, xmlDoc* doc)
        : m_Doc(document), m_Engine(engine), m_pXml(doc) {}

    // Short-circuits, so a hard failure skips the later readers. The order matters: ReadTransport
    // and ReadActivePropPage look plug-ins up in the table ReadPlugins built, and ReadActiveView
    // also searches the order ReadViews built.
    bool Run() {
        return ReadPlugins() && ReadViews() && ReadTransport() && ReadActiveView() &&
               ReadActivePropPage();
    }

private:
    // A failing XML call is shown and is hard.
    bool Select(const char* expr, std::vector<xmlNode*>& nodes) {
        // Only a failing call is hard; zero matches is a success with an empty list.
        const HRESULT hr = m_Engine.Select(m_pXml, nullptr, expr, nodes);
        if (FAILED(hr)) {
            TelvaneErrorBox(hr, true);
            return false;
        }
        return true;
    }

    bool ReadPlugins() {
        std::vector<xmlNode*> nodes;
        if (!Select("/doc:Project/doc:Plugins/doc:Plugin", nodes)) {
            return false;
        }
        for (xmlNode* node : nodes) {
            // A missing or malformed PluginID, or a class that will not create, is soft: its
            // message is shown and the next Plugin node is read.
            const GuidAttribute id = ReadGuid(node, "PluginID");
            ComPtr<ITerminalPlugin> plugin;
            HRESULT hr = id.m_hr;
            if (SUCCEEDED(hr)) {
                // Created directly rather than with CreateTerminalPlugin, so that InitNew is
                // followed by Load from this node's property bag.
                hr = CoCreateInstance(id.m_Value, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITerminalPlugin, plugin.PutVoid());
            }
            if (FAILED(hr)) {
                TelvaneMessage(TelvaneFormat(TelvaneString::CANT_LOAD_PLUGIN,
                                             {id.m_sText, ComErrorText(hr)}));
                continue;
            }
            // Stored before its properties load, and a repeated PluginID replaces the earlier
            // entry.
            m_Doc.m_Plugins[id.m_Value] = plugin;
            if (ComPtr<IPersistPropertyBag> persist = PersistenceOf(plugin.Get())) {
                XmlPropertyBag bag(m_Engine, m_pXml, node);
                hr = persist->InitNew();
                if (SUCCEEDED(hr)) {
                    hr = persist->Load(&bag, nullptr);
                }
                // A plug-in that fails to initialise or load its properties fails the whole load.
                if (FAILED(hr)) {
                    TelvaneErrorBox(hr);
                    return false;
                }
            }
        }
        return true;
    }

    bool ReadViews() {
        std::vector<xmlNode*> nodes;
        if (!Select("/doc:Project/doc:Views/doc:View", nodes)) {
            return false;
        }
        for (xmlNode* node : nodes) {
            GuidAttribute plugin = ReadGuid(node, "PluginID");
            GuidAttribute view = ReadGuid(node, "ViewID");
            // The plug-in ID is checked first, so when both IDs are bad only the plug-in's message
            // shows.
            for (const GuidAttribute* bad : {&plugin, &view}) {
                if (FAILED(bad->m_hr)) {
                    TelvaneMessage(TelvaneFormat(TelvaneString::CANT_LOAD_PLUGIN,
                                                 {bad->m_sText, TelvaneErrorText(bad->m_hr)}));
                    return true;  // the remaining views are not read
                }
            }
            // Entries are kept in file order and are not checked against the loaded plug-ins.
            m_Doc.m_ViewOrder.push_back({plugin.m_Value, view.m_Value});
        }
        return true;
    }

    // The single node expr selects, or null.
    bool SelectOne(const char* expr, xmlNode*& node) {
        std::vector<xmlNode*> nodes;
        if (!Select(expr, nodes)) {
            return false;
        }
        // Any extra matches are ignored.
        node = nodes.empty() ? nullptr : nodes.front();
        return true;
    }

    // The plug-in the node's PluginID names, or null after its message.
    ITerminalPlugin* PluginOf(xmlNode* node, GuidAttribute& id) {
        // id is filled even on failure, so callers can name it in later messages.
        id = ReadGuid(node, "PluginID");
        if (FAILED(id.m_hr)) {
            TelvaneMessage(TelvaneFormat(TelvaneString::CANT_LOAD_PLUGIN,
                                         {id.m_sText, TelvaneErrorText(id.m_hr)}));
            return nullptr;
        }
        // Only plug-ins that ReadPlugins created are found.
        const auto it = m_Doc.m_Plugins.find(id.m_Value);
        if (it == m_Doc.m_Plugins.end()) {
            TelvaneMessage(TelvaneFormat(TelvaneString::NO_MATCHING_PLUGIN, {id.m_sText}));
            return nullptr;
        }
        return it->second.Get();
    }

    bool ReadTransport() {
        xmlNode* node = nullptr;
        if (!SelectOne("/doc:Project/doc:Transport", node)) {
            return false;
        }
        GuidAttribute pluginId;
        // With no Transport element, or one naming an unusable plug-in, no transport record is set
        // and the load goes on.
        ITerminalPlugin* plugin = node ? PluginOf(node, pluginId) : nullptr;
        if (!plugin) {
            return true;
        }
        const GuidAttribute transportId = ReadGuid(node, "TransportID");
        if (FAILED(transportId.m_hr)) {
            TelvaneMessage(TelvaneFormat(
                TelvaneString::CANT_INIT_TRANSPORT,
                {transportId.m_sText, pluginId.m_sText, TelvaneErrorText(transportId.m_hr)}));
            return true;
        }
        // Each transport the plug-in offers is asked for its ID, and the first match wins; a
        // failed ID call gives nullopt, which never equals a GUID.
        for (ComPtr<IPluginTransport>& transport : CollectTransports(plugin)) {
            if (PluginObjectId(transport.Get()) == transportId.m_Value) {
                m_Doc.m_Transport = TransportRecord{pluginId.m_Value, ComPtr(plugin), transport};
                return true;
            }
        }
        TelvaneMessage(TelvaneFormat(TelvaneString::NO_MATCHING_TRANSPORT,
                                     {transportId.m_sText, pluginId.m_sText}));
        return true;
    }

    bool ReadActiveView() {
        xmlNode* node = nullptr;
        if (!SelectOne("/doc:Project/doc:ActiveView", node)) {
            return false;
        }
        GuidAttribute pluginId;
        if (!node || !PluginOf(node, pluginId)) {
            return true;
        }
        const GuidAttribute viewId = ReadGuid(node, "ViewID");
        if (FAILED(viewId.m_hr)) {
            TelvaneMessage(TelvaneFormat(
                TelvaneString::CANT_INIT_VIEW,
                {viewId.m_sText, pluginId.m_sText, TelvaneErrorText(viewId.m_hr)}));
            return true;
        }
        // The active view is looked up in the order ReadViews built; for example, a match at the
        // third entry gives index 2.
        const ViewOrderEntry wanted{pluginId.m_Value, viewId.m_Value};
        const auto& order = m_Doc.m_ViewOrder;
        const auto it = std::find(order.begin(), order.end(), wanted);
        // Set to -1 when nothing matches, replacing any earlier index.
        m_Doc.m_nActiveViewIndex = it == order.end() ? -1 : static_cast<int>(it - order.begin());
        if (it == order.end()) {
            TelvaneMessage(TelvaneFormat(TelvaneString::NO_MATCHING_VIEW,
                                         {viewId.m_sText, pluginId.m_sText}));
        }
        return true;
    }

    bool ReadActivePropPage() {
        xmlNode* node = nullptr;
        if (!SelectOne("/doc:Project/doc:ActivePropPage", node)) {
            return false;
        }
        if (!node) {
            return true;
        }
        std::string kindName;
        int kind = -1;
        if (XmlAttribute(node, "ActivePage", kindName)) {
            // The names are distinct, so at most one index matches.
            for (size_t i = 0; i < PAGE_KIND_NAMES.size(); ++i) {
                if (kindName == PAGE_KIND_NAMES[i]) {
                    kind = static_cast<int>(i);
                }
            }
        }
        // A missing or unknown ActivePage is a hard error, and CheckProjectFile tests the same
        // thing so it can report it before the open project is closed.
        if (kind < 0) {
            TelvaneErrorBox(E_INVALIDARG);
            return false;
        }
        GuidAttribute pluginId;
        // The kind is checked before the plug-in, so an unknown kind fails the load even when the
        // plug-in is also missing.
        if (!PluginOf(node, pluginId)) {
            return true;
        }
        const GuidAttribute pageId = ReadGuid(node, "PropPageID");
        if (FAILED(pageId.m_hr)) {
            TelvaneMessage(TelvaneFormat(
                TelvaneString::CANT_INIT_PROP_PAGE,
                {pageId.m_sText, pluginId.m_sText, TelvaneErrorText(pageId.m_hr)}));
            return true;
        }
        // The index casts straight to PropPageKind because the name table follows the enum's
        // order, 0 to 2.
        m_Doc.m_ActivePropPage = {static_cast<PropPageKind>(kind), pluginId.m_Value,
                                  pageId.m_Value};
        return true;
    }

    ProjectDocument& m_Doc;
    ProjectXmlEngine& m_Engine;
    xmlDoc* m_pXml;
};

// Reverses the lookup in ReadActivePropPage; None (-1) and any other value outside 0 to 2 give
// null.
const char* PropPageKindName(PropPageKind kind) {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < 3 ? PAGE_KIND_NAMES[static_cast<size_t>(index)] : nullptr;
}

bool ProjectDocument::LoadFromFile(const std::string& path) {
    ProjectXmlEngine engine;
    HRESULT hr = engine.Setup();
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
        return false;
    }
    XmlDocPtr doc;
    std::string reason;
    hr = engine.Load(path, doc, reason);
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
        return false;
    }
    // A success code other than S_OK means the file was parsed but rejected, and its reason, or a
    // generic text when there is none, is shown.
    if (hr != S_OK) {
        TelvaneMessage(reason.empty() ? std::string(TelvaneString::CANT_LOAD_XML) : reason);
        return false;
    }
    // After a hard reader failure, everything the readers may have filled is undone. The path is
    // left to OpenDocument, which sets it only on success.
    if (!ProjectFileReader(*this, engine, doc.get()).Run()) {
        Disconnect();
        m_Transport.reset();
        m_Plugins.clear();
        m_ViewOrder.clear();
        m_nActiveViewIndex = -1;
        m_ActivePropPage = ActivePropPage();
        // The history is cleared under its lock because other threads take that lock too.
        std::lock_guard lock(m_mHistory);
        m_History.clear();
        return false;
    }
    return true;
}

// Needs no document; it runs only the parse and the ActivePropPage kind check, so a file that
// fails either is refused before anything is closed.
bool ProjectDocument::CheckProjectFile(const std::string& path) {
    ProjectXmlEngine engine;
    HRESULT hr = engine.Setup();
    XmlDocPtr doc;
    std::string reason;
    if (SUCCEEDED(hr)) {
        hr = engine.Load(path, doc, reason);
    }
    // A failed Setup skips the load and is reported here with the same box.
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
        return false;
    }
    if (hr != S_OK) {
        TelvaneMessage(reason.empty() ? std::string(TelvaneString::CANT_LOAD_XML) : reason);
        return false;
    }
    // The one value a reader refuses as a whole.
    std::vector<xmlNode*> nodes;
    if (FAILED(engine.Select(doc.get(), nullptr, "/doc:Project/doc:ActivePropPage", nodes))) {
        return true;  // the load itself reports it
    }
    // Every ActivePropPage node is checked, while the reader uses only the first one.
    for (xmlNode* node : nodes) {
        std::string kind;
        if (!XmlAttribute(node, "ActivePage", kind) ||
            std::find_if(PAGE_KIND_NAMES.begin(), PAGE_KIND_NAMES.end(),
                         [&](const char* name) { return kind == name; }) ==
                PAGE_KIND_NAMES.end()) {
            TelvaneErrorBox(E_INVALIDARG);
            return false;
        }
    }
    return true;
}
