// Writing the document as a project file, indented with text nodes.
#include "ComServer.h"
#include "PluginObjects.h"
#include "ProjectDocument.h"
#include "ProjectXml.h"
#include "TelvaneStrings.h"
#include "XmlPropertyBag.h"

namespace {
// libxml2 takes text as xmlChar, its unsigned character type for UTF-8; this cast lets literals
// and std::string data be passed as they are.
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}
}  // namespace

// Builds the tree for one save. Build creates the document and the namespaced root, then each
// Write method appends one section below the root, in the order Build calls them, using the
// pointers Build stored.
class ProjectFileWriter {
public:
    ProjectFileWriter(ProjectDocument& document, ProjectXmlEngine& engine)
        : m_Doc(document), m_Engine(engine) {}

    // The document built; false (after the error box) on the first failure.
    bool Build(XmlDocPtr& xml) {
        xml.reset(xmlNewDoc(X("1.0")));
        m_pXml = xml.get();
        m_pRoot = xmlNewNode(nullptr, X("Project"));
        if (!m_pXml || !m_pRoot) {
            return Failed(E_OUTOFMEMORY);
        }
        // With no prefix this becomes the default namespace, and Element puts every child into it.
        m_pNs = xmlNewNs(m_pRoot, X(PROJECT_NAMESPACE), nullptr);
        xmlSetNs(m_pRoot, m_pNs);
        xmlDocSetRootElement(m_pXml, m_pRoot);
        if (!WritePlugins() || !WriteViews()) {
            return false;
        }
        WriteTransport();
        WriteActiveView();
        WriteActivePropPage();
        // The last newline puts the closing Project tag on its own line.
        xmlAddChild(m_pRoot, xmlNewText(X("\n")));
        return true;
    }

private:
    // Shows the system text of hr, not the thread's description, and returns false so callers can
    // return it directly.
    bool Failed(HRESULT hr) {
        TelvaneErrorBox(hr);
        return false;
    }

    // A comment may not hold "--" nor end in '-': such names are spaced out
    // so the file stays readable.
    void Comment(xmlNode* parent, int depth, const std::string& text) {
        std::string safe;
        for (const char c : text) {
            // Example: "a--b-" becomes "a- -b- ". A space goes between each pair of dashes, and
            // the check after the loop adds one after a trailing dash.
            if (c == '-' && !safe.empty() && safe.back() == '-') {
                safe += ' ';
            }
            safe += c;
        }
        if (!safe.empty() && safe.back() == '-') {
            safe += ' ';
        }
        XmlIndent(parent, depth);
        xmlAddChild(parent, xmlNewComment(X(safe.c_str())));
    }

    // The indentation text goes in first, so the new element follows it.
    xmlNode* Element(xmlNode* parent, int depth, const char* name) {
        XmlIndent(parent, depth);
        return xmlNewChild(parent, m_pNs, X(name), nullptr);
    }

    static void Attribute(xmlNode* node, const char* name, const GUID& value) {
        xmlNewProp(node, X(name), X(ComGuidToString(value).c_str()));
    }

    bool WritePlugins() {
        xmlNode* plugins = Element(m_pRoot, 1, "Plugins");
        for (auto& [clsid, plugin] : m_Doc.m_Plugins) {
            if (const auto name = PluginObjectName(plugin.Get())) {
                Comment(plugins, 2, *name);
            }
            xmlNode* node = Element(plugins, 2, "Plugin");
            Attribute(node, "PluginID", clsid);
            // A plugin without IPersistPropertyBag gets only its PluginID. For the rest, the bag
            // writes their properties below node, and Save's last two arguments ask it to clear
            // the dirty flag and save all properties.
            if (ComPtr<IPersistPropertyBag> persist = PersistenceOf(plugin.Get())) {
                XmlPropertyBag bag(m_Engine, m_pXml, node);
                if (const HRESULT hr = persist->Save(&bag, 1, 1); FAILED(hr)) {
                    // The first failing plugin stops the whole save. SaveToFile then drops the
                    // partly built tree without a second box.
                    return Failed(hr);
                }
            }
            XmlIndent(node, 2);
        }
        // Only a list with children gets indentation before its closing tag, so an empty list
        // stays one empty element.
        if (plugins->children) {
            XmlIndent(plugins, 1);
        }
        return true;
    }

    bool WriteViews() {
        xmlNode* views = Element(m_pRoot, 1, "Views");
        // Every entry of m_ViewOrder is written, whether it is open or not. The open view is
        // needed only for the name comment.
        for (const ViewOrderEntry& entry : m_Doc.m_ViewOrder) {
            if (DocumentView* view = OpenView(entry)) {
                if (const auto name = PluginObjectName(view->View())) {
                    Comment(views, 2, *name);
                }
            }
            xmlNode* node = Element(views, 2, "View");
            Attribute(node, "PluginID", entry.m_PluginId);
            Attribute(node, "ViewID", entry.m_ViewId);
        }
        if (views->children) {
            XmlIndent(views, 1);
        }
        return true;
    }

    // The attached view the entry stands for, when one is open in a tab.
    DocumentView* OpenView(const ViewOrderEntry& entry) {
        for (DocumentView* view : m_Doc.m_Views) {
            // PluginObjectId yields an optional, so a view object that reports no id never
            // matches.
            if (view->PluginId() == entry.m_PluginId &&
                PluginObjectId(view->View()) == entry.m_ViewId) {
                return view;
            }
        }
        return nullptr;
    }

    void WriteTransport() {
        if (!m_Doc.m_Transport) {
            return;
        }
        IPluginTransport* transport = m_Doc.m_Transport->m_pTransport.Get();
        if (const auto name = PluginObjectName(transport)) {
            Comment(m_pRoot, 1, *name);
        }
        xmlNode* node = Element(m_pRoot, 1, "Transport");
        Attribute(node, "PluginID", m_Doc.m_Transport->m_PluginId);
        // TransportID is left out when the transport object reports no id, while PluginID is
        // always written.
        if (const auto id = PluginObjectId(transport)) {
            Attribute(node, "TransportID", *id);
        }
    }

    void WriteActiveView() {
        DocumentView* active = m_Doc.m_pActiveView;
        // An active view without an id is handled like no active view, and nothing is written.
        const std::optional<GUID> id = active ? PluginObjectId(active->View()) : std::nullopt;
        if (!id) {
            return;
        }
        if (const auto name = PluginObjectName(active->View())) {
            Comment(m_pRoot, 1, *name);
        }
        xmlNode* node = Element(m_pRoot, 1, "ActiveView");
        Attribute(node, "PluginID", active->PluginId());
        Attribute(node, "ViewID", *id);
    }

    void WriteActivePropPage() {
        const ActivePropPage& page = m_Doc.m_ActivePropPage;
        const char* kind = PropPageKindName(page.m_eKind);
        // ActivePropPage is written only when the kind has a name and both ids are set.
        if (!kind || page.m_PluginId == GUID_NULL || page.m_PageId == GUID_NULL) {
            return;
        }
        xmlNode* node = Element(m_pRoot, 1, "ActivePropPage");
        xmlNewProp(node, X("ActivePage"), X(kind));
        Attribute(node, "PluginID", page.m_PluginId);
        Attribute(node, "PropPageID", page.m_PageId);
    }

    ProjectDocument& m_Doc;
    ProjectXmlEngine& m_Engine;
    // Set by Build; the XmlDocPtr passed to Build owns the document.
    xmlDoc* m_pXml = nullptr;
    xmlNode* m_pRoot = nullptr;
    xmlNs* m_pNs = nullptr;
};

// Each save loads the schema again, and a schema that cannot be loaded stops the save before any
// tree is built.
bool ProjectDocument::SaveToFile() {
    ProjectXmlEngine engine;
    HRESULT hr = engine.Setup();
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
        return false;
    }
    XmlDocPtr xml;
    if (!ProjectFileWriter(*this, engine).Build(xml)) {
        return false;
    }
    // What cannot be opened again is not written.
    std::string reason;
    hr = engine.Validate(xml.get(), reason);
    if (hr == S_OK) {
        hr = engine.Save(xml.get(), m_sPath);
    } else if (SUCCEEDED(hr)) {
        ComSetErrorDescription(reason);
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        TelvaneErrorBox(hr, true);
        return false;
    }
    return true;
}
