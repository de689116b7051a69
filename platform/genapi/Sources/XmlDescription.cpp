// Reads a GenICam file with libxml2's streaming (SAX2) parser straight into
// Descriptions, without building a document tree first. The file is
// untrusted: no network access, no document type declarations (the parse
// stops at one, before any entity is declared), and the element nesting is
// limited. libxml2 reports every problem to us, none to standard error.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>

#include "Description.h"
#include "GenApi/GenICamException.h"

namespace GenApi {

namespace {

constexpr int kMaxGroupDepth = 32;
constexpr int kMaxNodeDepth = 4;
constexpr std::string_view kGenApiNamespace = "http://www.genicam.org/GenApi/";

using Text = const xmlChar*;

std::string_view View(Text text) {
    return text ? reinterpret_cast<const char*>(text) : std::string_view();
}

// A name whose prefix is bound to no name space keeps its prefix, as
// libxml2's own tree keeps it.
std::string_view NameOf(Text localName, Text prefix, Text uri, std::string& qualified) {
    if (!prefix || uri) {
        return View(localName);
    }
    qualified.assign(View(prefix)).append(":").append(View(localName));
    return qualified;
}

std::string_view Trimmed(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// SAX2 hands an attribute over as five pointers: local name, prefix, name
// space, start and end of the value.
std::string AttributeValue(Text begin, Text end) {
    std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    raw = Trimmed(raw);
    // Without entity substitution the parser hands an '&' of the value
    // (written &amp; or &#38;) over as the reference "&#38;"; every other
    // reference is already replaced or refused.
    if (raw.find('&') == std::string_view::npos) {
        return std::string(raw);
    }
    std::string value;
    value.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        value += raw[i];
        if (raw.compare(i, 5, "&#38;") == 0) {
            i += 4;
        }
    }
    return value;
}

// The state of one parse. The handlers never throw (libxml2 is C): the first
// refusal, or what the node callback raised, is kept and the parser stopped;
// ParseGenICamXml raises it.
class Reader {
public:
    Reader(xmlParserCtxt* context, const std::function<void(Description&)>& onNode)
        : m_Context(context), m_OnNode(onNode) {}

    void StartElement(Text localName, Text prefix, Text uri, int attributeCount, Text* attributes);
    void EndElement();
    void Characters(Text text, int length);
    void RefuseDocumentType() {
        Refuse("Not a GenICam file: document type declarations are not accepted");
    }
    void OnError(const xmlError& e);

    // Raises the refusal or the parser's error, if any.
    void RaiseProblem(bool wellFormed) const;
    RootAttributes Take() { return std::move(m_RootAttributes); }

private:
    enum class Kind { Root, Group, Node, Leaf };
    struct Open {
        Kind kind;
        Description* node;  // Node: the node itself; Leaf: the node it belongs to
        int depth;          // Group: groups around it; Node: nodes around it
    };

    void Refuse(std::string message);
    long Line() const { return m_Context->input ? m_Context->input->line : 0; }
    void StartRoot(std::string_view name, std::string_view uri, int attributeCount,
                   Text* attributes);
    void StartInGroup(std::string_view name, int groupDepth, int attributeCount, Text* attributes);
    void StartInNode(std::string_view name, Description& node, int depth, int attributeCount,
                     Text* attributes);
    void StartNode(Description& node, std::string_view type, int attributeCount, Text* attributes);
    // A leaf that turns out to hold elements is a node after all.
    bool LeafBecomesNode(Open& open);
    std::string_view AttributeName(Text* attribute) {
        return NameOf(attribute[0], attribute[1], attribute[2], m_QualifiedAttribute);
    }

    xmlParserCtxt* m_Context;
    const std::function<void(Description&)>& m_OnNode;
    RootAttributes m_RootAttributes;
    // The node element being read; cleared, not freed, for the next one.
    Description m_Node;
    std::vector<Open> m_Open;
    std::string m_QualifiedName, m_QualifiedAttribute;
    std::string m_LeafText;  // text of the innermost open leaf
    long m_nLeafLine = 0;
    int m_nSkipped = 0;  // depth inside an Extension
    bool m_bStopped = false;

    std::string m_Refusal;
    std::exception_ptr m_NodeFailure;
    // libxml2's own reports: its first fatal error is the cause, later ones
    // are consequences; an encoding error is raised before the parser
    // reaches the bytes, so its line is where the parser then stopped.
    std::string m_ParserError, m_EncodingError;
    int m_nParserErrorLine = 0;
    bool m_bFatal = false;
};

void Reader::Refuse(std::string message) {
    if (m_Refusal.empty()) {
        m_Refusal = std::move(message);
    }
    m_bStopped = true;
    xmlStopParser(m_Context);
}

void Reader::StartElement(Text localName, Text prefix, Text uri, int attributeCount,
                          Text* attributes) {
    if (m_bStopped) {
        return;
    }
    if (m_nSkipped > 0) {
        ++m_nSkipped;
        return;
    }
    const std::string_view name = NameOf(localName, prefix, uri, m_QualifiedName);
    if (m_Open.empty()) {
        StartRoot(name, View(uri), attributeCount, attributes);
        return;
    }
    Open& top = m_Open.back();
    switch (top.kind) {
        case Kind::Root:
        case Kind::Group:
            StartInGroup(name, top.kind == Kind::Root ? 0 : top.depth, attributeCount, attributes);
            return;
        case Kind::Leaf:
            if (!LeafBecomesNode(top)) {
                return;
            }
            [[fallthrough]];
        case Kind::Node:
            StartInNode(name, *top.node, top.depth, attributeCount, attributes);
            return;
    }
}

void Reader::StartRoot(std::string_view name, std::string_view uri, int attributeCount,
                       Text* attributes) {
    if (name != "RegisterDescription") {
        Refuse(GenICam::FormatDescription("Not a GenICam file: the root element is '%.100s'",
                                          std::string(name).c_str()));
        return;
    }
    if (!uri.empty() && uri.substr(0, kGenApiNamespace.size()) != kGenApiNamespace) {
        Refuse(GenICam::FormatDescription("Not a GenICam file: unknown name space '%.200s'",
                                          std::string(uri).c_str()));
        return;
    }
    for (int i = 0; i < attributeCount; ++i, attributes += 5) {
        m_RootAttributes[std::string(AttributeName(attributes))] =
            AttributeValue(attributes[3], attributes[4]);
    }
    m_Open.push_back(Open{Kind::Root, nullptr, 0});
}

void Reader::StartInGroup(std::string_view name, int groupDepth, int attributeCount,
                          Text* attributes) {
    if (name == "Group") {  // groups only wrap nodes
        if (groupDepth + 1 > kMaxGroupDepth) {
            Refuse("GenICam file: groups nested too deeply");
            return;
        }
        m_Open.push_back(Open{Kind::Group, nullptr, groupDepth + 1});
        return;
    }
    if (name == "Extension") {  // vendor-private data beside the nodes, as inside them
        m_nSkipped = 1;
        return;
    }
    m_Node.name.clear();
    m_Node.nameSpace.clear();
    m_Node.properties.clear();
    m_Node.children.clear();
    StartNode(m_Node, name, attributeCount, attributes);
    m_Open.push_back(Open{Kind::Node, &m_Node, 0});
}

void Reader::StartNode(Description& node, std::string_view type, int attributeCount,
                       Text* attributes) {
    node.type = type;
    node.line = Line();
    for (int i = 0; i < attributeCount; ++i, attributes += 5) {
        const std::string_view attribute = AttributeName(attributes);
        if (attribute == "Name") {
            node.name = AttributeValue(attributes[3], attributes[4]);
        } else if (attribute == "NameSpace") {
            node.nameSpace = AttributeValue(attributes[3], attributes[4]);
        }
    }
}

void Reader::StartInNode(std::string_view name, Description& node, int depth, int attributeCount,
                         Text* attributes) {
    if (name == "Extension") {  // vendor-private data, ignored by definition
        m_nSkipped = 1;
        return;
    }
    // An element is a property until an element inside it shows it is a node.
    Property& p = node.properties.emplace_back();
    p.name = name;
    p.attributes.reserve(static_cast<size_t>(attributeCount));
    for (int i = 0; i < attributeCount; ++i, attributes += 5) {
        p.attributes.emplace_back(AttributeName(attributes),
                                  AttributeValue(attributes[3], attributes[4]));
    }
    m_LeafText.clear();
    m_nLeafLine = Line();
    m_Open.push_back(Open{Kind::Leaf, &node, depth});
}

bool Reader::LeafBecomesNode(Open& open) {
    if (open.depth + 1 > kMaxNodeDepth) {
        Refuse("GenICam file: node elements nested too deeply");
        return false;
    }
    Description& parent = *open.node;
    Property leaf = std::move(parent.properties.back());
    parent.properties.pop_back();
    Description& node = parent.children.emplace_back();
    node.type = std::move(leaf.name);
    node.line = m_nLeafLine;
    for (auto& [attribute, value] : leaf.attributes) {
        if (attribute == "Name") {
            node.name = std::move(value);
        } else if (attribute == "NameSpace") {
            node.nameSpace = std::move(value);
        }
    }
    open = Open{Kind::Node, &node, open.depth + 1};
    return true;
}

void Reader::EndElement() {
    if (m_bStopped) {
        return;
    }
    if (m_nSkipped > 0) {
        --m_nSkipped;
        return;
    }
    if (m_Open.empty()) {
        return;
    }
    const Open& top = m_Open.back();
    if (top.kind == Kind::Leaf) {
        top.node->properties.back().value = Trimmed(m_LeafText);
    } else if (top.kind == Kind::Node && top.node == &m_Node) {
        try {
            m_OnNode(m_Node);
        } catch (...) {
            m_NodeFailure = std::current_exception();
            m_bStopped = true;
            xmlStopParser(m_Context);
            return;
        }
    }
    m_Open.pop_back();
}

void Reader::Characters(Text text, int length) {
    // Text counts only directly inside a leaf; whitespace between elements
    // and text beside child elements are not values.
    if (m_nSkipped == 0 && !m_Open.empty() && m_Open.back().kind == Kind::Leaf) {
        m_LeafText.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
}

void Reader::OnError(const xmlError& e) {
    const std::string message(Trimmed(e.message ? e.message : ""));
    if (e.domain == XML_FROM_I18N) {
        if (m_EncodingError.empty()) {
            m_EncodingError = message;
        }
        return;
    }
    if (e.domain == XML_FROM_IO || e.level < XML_ERR_ERROR) {
        return;  // the encoder's failure again, or a warning
    }
    const bool fatal = e.level == XML_ERR_FATAL;
    if (m_ParserError.empty() || (fatal && !m_bFatal)) {
        m_ParserError = message;
        m_nParserErrorLine = e.line > 0 ? e.line : static_cast<int>(Line());
        m_bFatal = fatal;
    }
}

void Reader::RaiseProblem(bool wellFormed) const {
    if (m_NodeFailure) {
        std::rethrow_exception(m_NodeFailure);
    }
    if (!m_Refusal.empty()) {
        throw GenICam::RuntimeException(m_Refusal, __FILE__, __LINE__);
    }
    if (!m_EncodingError.empty()) {
        GENICAM_RAISE(RuntimeException,
                      "Not a GenICam file: the text does not match its encoding at line %d (%s)",
                      m_nParserErrorLine, m_EncodingError.c_str());
    }
    if (!wellFormed || m_bFatal) {
        GENICAM_RAISE(
            RuntimeException, "Not a GenICam file: the XML is not well-formed at line %d (%s)",
            m_nParserErrorLine, m_ParserError.empty() ? "parse error" : m_ParserError.c_str());
    }
}

// libxml2's callbacks; their first argument is the context's user data,
// the Reader.
Reader& ReaderOf(void* reader) {
    return *static_cast<Reader*>(reader);
}

void OnStartElement(void* context, Text localName, Text prefix, Text uri, int, Text*,
                    int attributeCount, int, Text* attributes) {
    ReaderOf(context).StartElement(localName, prefix, uri, attributeCount, attributes);
}

void OnEndElement(void* context, Text, Text, Text) {
    ReaderOf(context).EndElement();
}

void OnCharacters(void* context, Text text, int length) {
    ReaderOf(context).Characters(text, length);
}

void OnDocumentType(void* context, Text, Text, Text) {
    ReaderOf(context).RefuseDocumentType();
}

// Errors raised with the parser's context and those libxml2 raises without
// one (the encoding converters') both come here, never to standard error.
void OnError(void* reader, xmlError* e) {
    if (e) {
        ReaderOf(reader).OnError(*e);
    }
}

struct ContextFree {
    void operator()(xmlParserCtxt* c) const {
        c->sax = nullptr;  // ours lives on the stack
        xmlFreeParserCtxt(c);
    }
};

// Routes this thread's libxml2 error reports to the reader while it parses.
class ErrorRoute {
public:
    explicit ErrorRoute(Reader& reader)
        : m_pPrevious(xmlStructuredError), m_pPreviousContext(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(&reader, OnError);
    }
    ~ErrorRoute() { xmlSetStructuredErrorFunc(m_pPreviousContext, m_pPrevious); }
    ErrorRoute(const ErrorRoute&) = delete;
    ErrorRoute& operator=(const ErrorRoute&) = delete;

private:
    xmlStructuredErrorFunc m_pPrevious;
    void* m_pPreviousContext;
};

// Some tools save a device's file with a line of their own (the device's
// name) before the XML: name that line instead of leaving the parser's
// complaint about content at the start.
void RefuseTextBeforeXml(std::string_view xml) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (xml.substr(0, BOM.size()) == BOM) {
        xml.remove_prefix(BOM.size());
    }
    const size_t first = xml.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || xml[first] == '<') {
        return;
    }
    const size_t line = 1 + static_cast<size_t>(std::count(xml.begin(), xml.begin() + first, '\n'));
    const size_t end = xml.find_first_of("\r\n", first);
    const std::string text(xml.substr(first, end == std::string_view::npos ? end : end - first));
    GENICAM_RAISE(RuntimeException,
                  "Not a GenICam file: line %zu is text before the XML ('%.100s'); remove that "
                  "line",
                  line, text.c_str());
}

}  // namespace

const std::string* Property::Attribute(std::string_view attributeName) const {
    for (const auto& [key, text] : attributes) {
        if (key == attributeName) {
            return &text;
        }
    }
    return nullptr;
}

const Property* Description::Find(std::string_view propertyName) const {
    for (const Property& p : properties) {
        if (p.name == propertyName) {
            return &p;
        }
    }
    return nullptr;
}

std::vector<const Property*> Description::FindAll(std::string_view propertyName) const {
    std::vector<const Property*> all;
    for (const Property& p : properties) {
        if (p.name == propertyName) {
            all.push_back(&p);
        }
    }
    return all;
}

RootAttributes ParseGenICamXml(std::string_view xml,
                               const std::function<void(Description&)>& onNode) {
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        GENICAM_RAISE(RuntimeException, "GenICam file too large (%zu bytes)", xml.size());
    }
    RefuseTextBeforeXml(xml);
    if (xml.empty()) {
        GENICAM_RAISE(RuntimeException, "Not a GenICam file: the file is empty");
    }
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.internalSubset = OnDocumentType;
    sax.serror = OnError;

    std::unique_ptr<xmlParserCtxt, ContextFree> context(
        xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size())));
    if (!context) {
        GENICAM_RAISE(RuntimeException, "GenICam file: no memory for the parser");
    }
    xmlFree(context->sax);
    context->sax = &sax;
    Reader reader(context.get(), onNode);
    context->userData = &reader;
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                         XML_PARSE_BIG_LINES);
    {
        ErrorRoute route(reader);
        xmlParseDocument(context.get());
    }
    reader.RaiseProblem(context->wellFormed != 0);
    return reader.Take();
}

}  // namespace GenApi
