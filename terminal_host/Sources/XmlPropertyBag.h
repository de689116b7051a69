#pragma once
// The property bag of one Plugin element: a plug-in reads and writes its
// settings as Property children. Not reference counted: it lives on the
// host's stack for one Load or Save call.

#include <libxml/tree.h>

#include "ComPersist.h"

class ProjectXmlEngine;

class XmlPropertyBag final : public IPropertyBag {
public:
    XmlPropertyBag(ProjectXmlEngine& engine, xmlDoc* doc, xmlNode* plugin)
        : m_Engine(engine), m_pDoc(doc), m_pPlugin(plugin) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The text of the first Property whose Name equals name (a BSTR), or
    // VT_NULL when there is none.
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    // Appends a Property holding the value as text; twice writes two.
    HRESULT Write(LPCOLESTR name, VARIANT* value) override;

private:
    ProjectXmlEngine& m_Engine;
    xmlDoc* m_pDoc;
    xmlNode* m_pPlugin;
};

// A line feed and two spaces per depth, as a text child of parent.
void XmlIndent(xmlNode* parent, int depth);
