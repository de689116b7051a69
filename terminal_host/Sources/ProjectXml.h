#pragma once
// The XML engine behind project files: the schema beside the program, parsing
// with validation, XPath in the project's namespace. A failure leaves its
// description in the thread's error information (ComGetErrorDescription).

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

#include "ComBase.h"

inline constexpr const char* PROJECT_NAMESPACE = "urn:Morvik:TelvaneProject";
inline constexpr const char* PROJECT_SCHEMA_FILE = "TelvaneProject.xsd";

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

class ProjectXmlEngine {
public:
    ProjectXmlEngine();
    ~ProjectXmlEngine();
    ProjectXmlEngine(const ProjectXmlEngine&) = delete;
    ProjectXmlEngine& operator=(const ProjectXmlEngine&) = delete;

    // Loads the schema from the program's folder.
    HRESULT Setup();
    // Parses and validates; on a bad document, S_FALSE with reason set (empty
    // when the library gave none).
    HRESULT Load(const std::string& path, XmlDocPtr& doc, std::string& reason);
    HRESULT Validate(xmlDoc* doc, std::string& reason);
    // Writes the document to a file beside path, then renames it over path.
    HRESULT Save(xmlDoc* doc, const std::string& path);

    // The nodes expr selects below context (prefix "doc" = the project's namespace).
    HRESULT Select(xmlDoc* doc, xmlNode* context, const char* expr, std::vector<xmlNode*>& nodes);

private:
    xmlSchema* m_pSchema = nullptr;
};

// The folder of the running program.
std::string ProgramFolder();
// The attribute's text, or false when the element has none.
bool XmlAttribute(xmlNode* node, const char* name, std::string& value);
