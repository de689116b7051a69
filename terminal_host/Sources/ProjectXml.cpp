/*
 * Wraps libxml2 for project files. Setup parses the schema file beside the program into m_pSchema,
 * which Validate, and through it Load, need, so Setup must succeed first. Load parses a file,
 * rejects inline DTDs and validates it; Save writes through a temporary file; Select runs XPath
 * with the "doc" prefix bound to the project namespace. CollectError gathers the library's first
 * message into a reason string. Failures that are not about the document return E_FAIL with a
 * description in the thread's error information.
 */
#include "ProjectXml.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xpathInternals.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ComServer.h"

namespace {

// Collects the first error libxml2 reports, with its line.
void CollectError(void* context, xmlError* error) {
    auto* reason = static_cast<std::string*>(context);
    // Only the first error is kept; later reports, and reports without a message, are dropped.
    if (!reason->empty() || !error || !error->message) {
        return;
    }
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    *reason = error->line > 0 ? "Line " + std::to_string(error->line) + ": " + message : message;
}

// Stores the text where TelvaneErrorBox with described finds it.
HRESULT XmlFailure(const std::string& description) {
    ComSetErrorDescription(description);
    return E_FAIL;
}

}  // namespace

std::string ProgramFolder() {
    char path[4096];
    // readlink adds no terminating NUL, so only n bytes are used. The folder is the text before
    // the last slash, so "/opt/t/host" gives "/opt/t". A failed read gives ".".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    std::string text(path, static_cast<size_t>(n));
    return text.substr(0, text.rfind('/'));
}

bool XmlAttribute(xmlNode* node, const char* name, std::string& value) {
    // Finds the attribute only when it has no namespace. libxml returns a copy, which is freed
    // once it has been copied into value.
    xmlChar* text = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!text) {
        return false;
    }
    value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return true;
}

ProjectXmlEngine::ProjectXmlEngine() = default;

ProjectXmlEngine::~ProjectXmlEngine() {
    if (m_pSchema) {
        xmlSchemaFree(m_pSchema);
    }
}

HRESULT ProjectXmlEngine::Setup() {
    const std::string path = ProgramFolder() + "/" + PROJECT_SCHEMA_FILE;
    std::string reason;
    xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(path.c_str());
    if (!parser) {
        return XmlFailure("The project schema " + path + " cannot be read.");
    }
    xmlSchemaSetParserStructuredErrors(parser, CollectError, &reason);
    // Parse errors reach reason through CollectError, and the parser context is freed whether or
    // not a schema was produced.
    m_pSchema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!m_pSchema) {
        return XmlFailure("The project schema " + path + " cannot be used: " +
                          (reason.empty() ? "it is missing or not a schema" : reason));
    }
    return S_OK;
}

HRESULT ProjectXmlEngine::Validate(xmlDoc* doc, std::string& reason) {
    xmlSchemaValidCtxt* validator = xmlSchemaNewValidCtxt(m_pSchema);
    if (!validator) {
        return XmlFailure("The project schema cannot validate: out of memory.");
    }
    xmlSchemaSetValidStructuredErrors(validator, CollectError, &reason);
    const int result = xmlSchemaValidateDoc(validator, doc);
    xmlSchemaFreeValidCtxt(validator);
    if (result != 0 && reason.empty()) {
        reason = "The document does not follow the project schema.";
    }
    // Returns S_OK when the document is valid and S_FALSE with a reason when it is not. Only a
    // validator that cannot be created gives a failure code.
    return result == 0 ? S_OK : S_FALSE;
}

HRESULT ProjectXmlEngine::Load(const std::string& path, XmlDocPtr& doc, std::string& reason) {
    reason.clear();
    xmlParserCtxt* parser = xmlNewParserCtxt();
    if (!parser) {
        return XmlFailure("The XML parser cannot start: out of memory.");
    }
    // The handler is global to the thread, so it is cleared right after the read, before reason
    // can be reached by later errors.
    xmlSetStructuredErrorFunc(&reason, CollectError);
    // Files are untrusted: nothing from the network, no entity expansion.
    XmlDocPtr parsed(xmlCtxtReadFile(parser, path.c_str(), nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeParserCtxt(parser);
    if (!parsed) {
        // When libxml gave no reason and the file cannot be read, the system's text for errno is
        // used.
        if (reason.empty() && access(path.c_str(), R_OK) != 0) {
            reason = path + ": " + std::strerror(errno);
        }
        return S_FALSE;
    }
    if (parsed->intSubset) {
        reason = "Document type declarations are not allowed in a project file.";
        return S_FALSE;
    }
    const HRESULT hr = Validate(parsed.get(), reason);
    if (hr != S_OK) {
        return hr;
    }
    doc = std::move(parsed);
    return S_OK;
}

HRESULT ProjectXmlEngine::Save(xmlDoc* doc, const std::string& path) {
    const std::string temporary = path + ".saving";
    // Writing to path plus ".saving" and then renaming over path leaves the old file whole if
    // writing fails. errno may be 0 after a libxml failure, so EIO is reported then.
    if (xmlSaveFormatFileEnc(temporary.c_str(), doc, "UTF-8", 0) < 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return XmlFailure("The project cannot be written to " + path + ": " +
                          std::strerror(error ? error : EIO));
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return XmlFailure("The project cannot be written to " + path + ": " +
                          std::strerror(error));
    }
    return S_OK;
}

HRESULT ProjectXmlEngine::Select(xmlDoc* doc, xmlNode* context, const char* expr,
                                 std::vector<xmlNode*>& nodes) {
    nodes.clear();
    xmlXPathContext* xpath = xmlXPathNewContext(doc);
    if (!xpath) {
        return XmlFailure("The XPath engine cannot start: out of memory.");
    }
    xmlXPathRegisterNs(xpath, reinterpret_cast<const xmlChar*>("doc"),
                       reinterpret_cast<const xmlChar*>(PROJECT_NAMESPACE));
    // Relative expressions are evaluated from context, or from the root element when context is
    // null.
    xpath->node = context ? context : xmlDocGetRootElement(doc);
    xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr), xpath);
    HRESULT hr = S_OK;
    if (!result) {
        hr = XmlFailure(std::string("The XPath expression ") + expr + " cannot be evaluated.");
    } else if (result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            nodes.push_back(result->nodesetval->nodeTab[i]);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(xpath);
    return hr;
}
