/*
 * Implements the IPropertyBag of one Plugin element. Write converts any VARIANT to text and
 * appends a Property child carrying a Name attribute, with indentation text placed before it. Read
 * asks the engine for the element's Property children and returns the text of the first one whose
 * Name matches. AddRef and Release do nothing, so the bag's lifetime is its owner's.
 */
#include "XmlPropertyBag.h"

#include <string>

#include "ProjectXml.h"

void XmlIndent(xmlNode* parent, int depth) {
    // For depth 3 this gives a line feed and six spaces, the indentation a saved file shows before
    // each Property.
    const std::string text = "\n" + std::string(2 * static_cast<size_t>(depth), ' ');
    xmlAddChild(parent, xmlNewText(reinterpret_cast<const xmlChar*>(text.c_str())));
}

HRESULT XmlPropertyBag::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IPropertyBag) {
        *object = static_cast<IPropertyBag*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

namespace {
// Lets an LPCOLESTR be passed as a u16string_view; the view ends at the first null character.
std::u16string_view Text(LPCOLESTR name) {
    return name;
}
}  // namespace

// The name is compared as text, not built into an XPath literal, so names
// with quotes, markup characters or letters outside ASCII are found again.
HRESULT XmlPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
    if (!name || !value) {
        return E_INVALIDARG;
    }
    // The caller's VARIANT is initialised before any lookup can fail, so it is never left holding
    // old contents.
    VariantInit(value);
    const std::string wanted = ComUtf16ToUtf8(Text(name));
    std::vector<xmlNode*> properties;
    if (const HRESULT hr = m_Engine.Select(m_pDoc, m_pPlugin, "doc:Property", properties);
        FAILED(hr)) {
        return hr;
    }
    for (xmlNode* property : properties) {
        std::string propertyName;
        if (!XmlAttribute(property, "Name", propertyName) || propertyName != wanted) {
            continue;
        }
        xmlChar* content = xmlNodeGetContent(property);
        const std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        // A Property with no text reads back as VT_NULL, just like a missing name, and the search
        // stops here instead of moving on to a later duplicate.
        if (text.empty()) {
            break;  // no text node: nothing stored
        }
        value->vt = VT_BSTR;
        value->bstrVal = ComAllocBstr(text);
        return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    value->vt = VT_NULL;
    return S_OK;
}

HRESULT XmlPropertyBag::Write(LPCOLESTR name, VARIANT* value) {
    if (!name || !value) {
        return E_INVALIDARG;
    }
    VARIANT text;
    // VARIANT_ALPHABOOL turns booleans into the words True and False rather than numbers, which is
    // how WrapLines True is stored.
    if (const HRESULT hr = VariantChangeType(&text, value, VARIANT_ALPHABOOL, VT_BSTR);
        FAILED(hr)) {
        return hr;
    }
    const std::string utf8 = ComBstrToUtf8(text.bstrVal);
    VariantClear(&text);
    XmlIndent(m_pPlugin, 3);
    xmlNode* property = xmlNewChild(m_pPlugin, m_pPlugin->ns,
                                    reinterpret_cast<const xmlChar*>("Property"), nullptr);
    if (!property) {
        return E_OUTOFMEMORY;
    }
    xmlNewProp(property, reinterpret_cast<const xmlChar*>("Name"),
               reinterpret_cast<const xmlChar*>(ComUtf16ToUtf8(Text(name)).c_str()));
    // An empty string gets no text node, and Read treats such a Property as holding no value.
    if (!utf8.empty()) {
        xmlAddChild(property, xmlNewText(reinterpret_cast<const xmlChar*>(utf8.c_str())));
    }
    return S_OK;
}
