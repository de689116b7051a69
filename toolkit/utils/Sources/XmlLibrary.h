#pragma once
// libxml2, loaded the first time an XML document is read or made. It brings
// ICU (with its 30 MB data library) and liblzma with it: linked, every
// program of the suite would load them at start-up, kvtool's short commands
// among them, which read no XML at all.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <string>

// Every libxml2 function the XML documents call.
#define KV_XML_FUNCTIONS(X)      \
    X(xmlInitParser)             \
    X(xmlStrcmp)                 \
    X(xmlIsBlankNode)            \
    X(xmlUnlinkNode)             \
    X(xmlFreeNode)               \
    X(xmlFreeDoc)                \
    X(xmlDocGetRootElement)      \
    X(xmlDocSetRootElement)      \
    X(xmlNewParserCtxt)          \
    X(xmlFreeParserCtxt)         \
    X(xmlCtxtReadMemory)         \
    X(xmlCtxtGetLastError)       \
    X(xmlValidateName)           \
    X(xmlNewDoc)                 \
    X(xmlNewDocNode)             \
    X(xmlNewChild)               \
    X(xmlGetNoNsProp)            \
    X(xmlSetProp)                \
    X(xmlHasNsProp)              \
    X(xmlRemoveProp)             \
    X(xmlDocDumpFormatMemoryEnc) \
    X(xmlNodeAddContent)         \
    X(xmlNodeSetName)            \
    X(xmlNodeGetContent)         \
    X(xmlCheckUTF8)

struct XmlLibrary {
#define KV_XML_MEMBER(name) decltype(&::name) name = nullptr;
    KV_XML_FUNCTIONS(KV_XML_MEMBER)
#undef KV_XML_MEMBER
    // The deallocator libxml2 hands its strings out with (a variable of it).
    xmlFreeFunc m_pFree = nullptr;
};

// The library, loaded and initialised once; null with the reason ("XML files
// cannot be read or written on this machine: ...") when this machine has no
// usable libxml2.
const XmlLibrary* LoadXmlLibrary(std::string& problem);
