/*
 * Wraps one libxml2 tree behind a cursor. LoadDocument or CreateDocument installs a tree through
 * Impl::Adopt, which points the current element at the root and clears the remembered locations.
 * Navigation moves that current element over element nodes only, passing over text and comments,
 * and editing acts on it or on its direct children. PushLocation and PopLocation keep a stack of
 * elements, and each deletion nulls the stack entries inside the deleted subtree, so a later pop
 * reports an error instead of reaching freed memory. Every libxml2 call goes through the function
 * table that LoadXmlLibrary loads once.
 */
#include "KvXMLDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "XmlLibrary.h"

namespace {

// Configuration files are small; anything larger is not one of ours.
constexpr std::streamoff kMaxFileSize = 64 * 1024 * 1024;

// libxml2 once a document exists: every call on one comes after a load or
// a creation that found the library.
const XmlLibrary& Xml() {
    std::string ignored;
    // The table is loaded once, so each call returns the same one. The reason string is dropped
    // here because the callers get here only after NoLibrary or a load has succeeded.
    return *LoadXmlLibrary(ignored);
}

// Reinterprets the bytes from c_str_ascii as xmlChar, with no conversion of any kind.
const xmlChar* X(const KvString& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str_ascii());
}

// Copies a string that libxml2 owns into a KvString and releases it with libxml2's own
// deallocator. A null input gives an empty string.
KvString TakeString(xmlChar* s) {
    KvString out(s ? reinterpret_cast<const char*>(s) : "");
    Xml().m_pFree(s);
    return out;
}

bool IsElement(const xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE;
}

// Compares with xmlStrcmp, byte for byte, so the name match is case-sensitive.
bool HasName(const xmlNode* n, const KvString& name) {
    return Xml().xmlStrcmp(n->name, X(name)) == 0;
}

// Returns n itself, or the first following sibling that is an element, or null. Text, comment and
// other nodes are skipped.
xmlNode* FirstElement(xmlNode* n) {
    while (n && !IsElement(n)) {
        n = n->next;
    }
    return n;
}

// Checks n and its following siblings only. When passed a children pointer it searches one level
// down and never deeper.
xmlNode* FirstNamed(xmlNode* n, const KvString& name) {
    for (n = FirstElement(n); n && !HasName(n, name); n = FirstElement(n->next)) {
    }
    return n;
}

// Follows parent links upward, so a node counts as inside itself; a null n gives false.
bool IsInside(const xmlNode* n, const xmlNode* ancestor) {
    for (; n; n = n->parent) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

// Indentation between elements is no part of any value; dropping it lets a
// re-saved file indent new elements like the old ones. Text inside leaf
// elements is kept as it is, blanks included.
void DropIndentation(xmlNode* element) {
    // A blank text node is removed only when its parent also has an element child: in <a>  </a>
    // the spaces are the value and stay.
    bool hasElementChild = false;
    for (xmlNode* c = element->children; c; c = c->next) {
        hasElementChild = hasElementChild || IsElement(c);
    }
    // next is read first because c may be freed during this pass.
    for (xmlNode* c = element->children; c;) {
        xmlNode* next = c->next;
        if (IsElement(c)) {
            DropIndentation(c);
        } else if (hasElementChild && c->type == XML_TEXT_NODE && Xml().xmlIsBlankNode(c)) {
            Xml().xmlUnlinkNode(c);
            Xml().xmlFreeNode(c);
        }
        c = next;
    }
}

// Lets DocPtr free a document through the loaded library's xmlFreeDoc.
struct DocFree {
    void operator()(xmlDoc* d) const { Xml().xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

}  // namespace

// Owns the tree, the current element and the remembered locations. m_pCurrent is set to the root
// on adoption and afterwards is moved only by the methods below.
struct KvXMLDocument::Impl {
    DocPtr m_Doc;
    xmlNode* m_pCurrent = nullptr;
    // Remembered elements; null once the element was deleted.
    std::vector<xmlNode*> m_Stack;

    // Assigning frees the old tree, so any stack entry from it would dangle. Clearing the stack
    // keeps a pop from ever reaching one.
    void Adopt(DocPtr doc) {
        m_Doc = std::move(doc);
        m_pCurrent = Xml().xmlDocGetRootElement(m_Doc.get());
        m_Stack.clear();
    }
    // Nulls each remembered element that is the deleted one or lies under it. The slot is kept, so
    // PopLocation can report the deletion at the right depth.
    void Forget(const xmlNode* deleted) {
        for (xmlNode*& n : m_Stack) {
            if (IsInside(n, deleted)) {
                n = nullptr;
            }
        }
    }
};

// libxml2 is loaded and initialised with the first document object, as it
// was when it was linked: in the thread that makes it, before any parse.
KvXMLDocument::KvXMLDocument() : m_pImpl(std::make_unique<Impl>()) {
    std::string ignored;
    // A missing library is reported later, as NOT_SUPPORTED from NoLibrary, when a document is
    // loaded or created.
    LoadXmlLibrary(ignored);
}

KvXMLDocument::~KvXMLDocument() = default;

bool KvXMLDocument::IsLoaded() const {
    return m_pImpl->m_Doc != nullptr;
}

KvResult KvXMLDocument::NoDocument() const {
    // The const_cast lets const getters record the error through the non-const object.
    return const_cast<KvXMLDocument*>(this)->KV_ERROR("No XML document is loaded",
                                                      KvCode::NOT_INITIALIZED);
}

// Returns OK when libxml2 is usable. Otherwise it returns NOT_SUPPORTED with the loader's reason
// as the message.
KvResult KvXMLDocument::NoLibrary() {
    std::string problem;
    if (LoadXmlLibrary(problem)) {
        return KvCode::OK;
    }
    return KV_ERROR(problem, KvCode::NOT_SUPPORTED);
}

KvResult KvXMLDocument::LoadDocument(const KvString& path) {
    if (const KvResult missing = NoLibrary(); missing != KvCode::OK) {
        return missing;
    }
    struct stat st {};
    // stat separates a missing file from other failures such as EACCES. ENOTDIR covers a path
    // component that is a file.
    if (::stat(path.c_str_ascii(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) {
            return SetErrorInfo("File not found: " + path, KvCode::NOT_FOUND, __FILE__, __LINE__,
                                e);
        }
        return SetErrorInfo("Cannot open " + path + ": " + std::strerror(e), KvCode::CANNOT_OPEN,
                            __FILE__, __LINE__, e);
    }
    // Rejects directories, devices, FIFOs and files over 64 MiB (67108864 bytes) before any byte
    // is read.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        return KV_ERROR("Not a configuration file (not a regular file or too large): " + path,
                        KvCode::CANNOT_OPEN);
    }
    // Read the bytes ourselves so that the parser never resolves the path
    // as a URI.
    std::ifstream in(path.str(), std::ios::binary);
    // The 64 MiB limit checked above is far below INT_MAX, which matters because the parser takes
    // the size as an int.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // If the file cannot be opened, the read simply yields an empty string, so the open state is
    // checked as well as bad().
    if (in.bad() || !in.is_open()) {
        return KV_ERROR("Cannot read " + path, KvCode::CANNOT_OPEN);
    }

    // The context outlives the parse so that its wellFormed flag and last error can be read
    // afterwards. It is freed on every return.
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(Xml().xmlNewParserCtxt(),
                                                                      Xml().xmlFreeParserCtxt);
    if (!ctxt) {
        return KV_ERROR("Out of memory while reading " + path, KvCode::NO_MEMORY);
    }
    // No network, no DTD loading, no entity substitution; errors are taken
    // from the context instead of being printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    DocPtr doc(Xml().xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                       nullptr, nullptr, options));
    // A null document and a cleared wellFormed flag both count as failure.
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = Xml().xmlCtxtGetLastError(ctxt.get());
        KvString detail = e && e->message ? KvString(e->message) : KvString("not well-formed");
        detail.TrimRight();
        return KV_ERROR(KvString::Format("Malformed XML in %s, line %d: %s", path.c_str_ascii(),
                                         e ? e->line : 0, detail.c_str_ascii()),
                        KvCode::BAD_XML);
    }
    // A DOCTYPE with no entity declarations still loads. Any entity declaration in the internal
    // subset, and any external DTD reference, is refused.
    if ((doc->intSubset && doc->intSubset->entities) || doc->extSubset) {
        return KV_ERROR("XML file " + path + " declares entities or an external DTD, refused",
                        KvCode::BAD_XML);
    }
    xmlNode* root = Xml().xmlDocGetRootElement(doc.get());
    if (!root) {
        return KV_ERROR("XML file " + path + " has no root element", KvCode::BAD_XML);
    }
    DropIndentation(root);
    // Reached only after every check has passed, so a failed load leaves the earlier document,
    // cursor and stack untouched.
    m_pImpl->Adopt(std::move(doc));
    return KvCode::OK;
}

KvResult KvXMLDocument::CreateDocument(const KvString& rootName) {
    if (const KvResult missing = NoLibrary(); missing != KvCode::OK) {
        return missing;
    }
    // Validation comes before any allocation: "1abc" or "a b" fails here and nothing is created.
    if (Xml().xmlValidateName(X(rootName), 0) != 0) {
        return KV_ERROR("Invalid XML element name \"" + rootName + "\"", KvCode::INVALID_ARGUMENT);
    }
    DocPtr doc(Xml().xmlNewDoc(BAD_CAST "1.0"));
    // The root is made only if the document was. A null at either step means allocation failed,
    // and DocPtr frees a half-built document.
    xmlNode* root = doc ? Xml().xmlNewDocNode(doc.get(), nullptr, X(rootName), nullptr) : nullptr;
    if (!root) {
        return KV_ERROR("Out of memory while creating an XML document", KvCode::NO_MEMORY);
    }
    Xml().xmlDocSetRootElement(doc.get(), root);
    m_pImpl->Adopt(std::move(doc));
    // A new document is stamped with the build's version numbers. If that fails, the document
    // still stays adopted.
    return SetVersion(VERSION_MAJOR, VERSION_MINOR);
}

KvResult KvXMLDocument::GetVersion(uint32_t& major, uint32_t& minor) const {
    if (!IsLoaded()) {
        return NoDocument();
    }
    auto* self = const_cast<KvXMLDocument*>(this);
    // The version comes from the root's unprefixed "version" attribute, wherever the cursor is.
    xmlChar* v =
        Xml().xmlGetNoNsProp(Xml().xmlDocGetRootElement(m_pImpl->m_Doc.get()), BAD_CAST "version");
    if (!v) {
        return self->KV_ERROR("The XML document carries no version", KvCode::NOT_FOUND);
    }
    const std::string text = TakeString(v).str();
    const size_t dot = text.find('.');
    // Accepts only 1 to 9 decimal digits, so stoul never throws and the result fits in uint32_t;
    // 999999999 is the largest accepted value.
    const auto number = [](const std::string& digits, uint32_t& value) {
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        value = static_cast<uint32_t>(std::stoul(digits));
        return true;
    };
    uint32_t readMajor = 0, readMinor = 0;
    // Splits at the first dot, so "2.10" gives 2 and 10. "2", "2.", "x.1" and "1.2.3" all fail,
    // the last because its minor part "2.3" holds a dot.
    if (dot == std::string::npos || !number(text.substr(0, dot), readMajor) ||
        !number(text.substr(dot + 1), readMinor)) {
        return self->KV_ERROR(
            "The XML document's version \"" + KvString(text) + "\" is not of the form major.minor",
            KvCode::BAD_XML);
    }
    // The outputs are written only on success.
    major = readMajor;
    minor = readMinor;
    return KvCode::OK;
}

KvResult KvXMLDocument::SetVersion(uint32_t major, uint32_t minor) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // For example, 3 and 12 give "3.12", the form GetVersion parses back.
    const std::string text = std::to_string(major) + "." + std::to_string(minor);
    // xmlSetProp replaces any existing version attribute. A null return is treated as allocation
    // failure.
    if (!Xml().xmlSetProp(Xml().xmlDocGetRootElement(m_pImpl->m_Doc.get()), BAD_CAST "version",
                          BAD_CAST text.c_str())) {
        return KV_ERROR("Cannot set the XML document's version", KvCode::NO_MEMORY);
    }
    return KvCode::OK;
}

KvResult KvXMLDocument::SaveDocument(const KvString& path) const {
    auto* self = const_cast<KvXMLDocument*>(this);
    if (!IsLoaded()) {
        return NoDocument();
    }
    xmlChar* text = nullptr;
    int size = 0;
    // Serialises into a buffer owned by libxml2, with indentation (the last argument 1) and UTF-8
    // encoding. hold frees that buffer on every return.
    Xml().xmlDocDumpFormatMemoryEnc(m_pImpl->m_Doc.get(), &text, &size, "UTF-8", 1);
    std::unique_ptr<xmlChar, xmlFreeFunc> hold(text, Xml().m_pFree);
    if (!text || size <= 0) {
        return self->KV_ERROR("Cannot serialise the XML document for " + path,
                              KvCode::CANNOT_CREATE);
    }
    // Write beside the target and rename, so that a failed write never
    // leaves a truncated configuration behind.
    std::string temp = path.str() + ".XXXXXX";
    // mkstemp fills in the six X characters and creates the file exclusively in the target's own
    // folder, so the later rename stays within one file system.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int e = errno;
        return self->SetErrorInfo("Cannot create " + path + ": " + std::strerror(e),
                                  KvCode::CANNOT_CREATE, __FILE__, __LINE__, e);
    }
    bool ok = true;
    // Loops until every byte is written. EINTR retries the write, while any other error or a
    // zero-byte write stops the loop with ok false.
    for (size_t done = 0; ok && done < static_cast<size_t>(size);) {
        const ssize_t n = ::write(fd, text + done, static_cast<size_t>(size) - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // errno is saved before fchmod and close can change it, so a failed write is reported with its
    // own cause.
    const int e = errno;
    // mkstemp creates the file with mode 0600; this widens it to the usual 0644.
    ok = ::fchmod(fd, 0644) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str_ascii()) != 0) {
        // A failed rename reports its own errno; otherwise the errno saved after the write loop is
        // used. Either way the temporary file is removed.
        const int e2 = ok ? errno : e;
        ::unlink(temp.c_str());
        return self->SetErrorInfo("Cannot write " + path + ": " + std::strerror(e2),
                                  KvCode::CANNOT_CREATE, __FILE__, __LINE__, e2);
    }
    return KvCode::OK;
}

// ---- navigation -----------------------------------------------------------------

KvResult KvXMLDocument::GoToElement(const KvString& name) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // Only direct children of the current element are searched, and the first one with that name
    // wins. When none matches, the cursor stays where it was.
    xmlNode* n = FirstNamed(m_pImpl->m_pCurrent->children, name);
    if (!n) {
        return KV_ERROR("XML element \"" + name + "\" not found", KvCode::NOT_FOUND);
    }
    m_pImpl->m_pCurrent = n;
    return KvCode::OK;
}

KvResult KvXMLDocument::GoToFirstChild() {
    if (!IsLoaded()) {
        return NoDocument();
    }
    xmlNode* n = FirstElement(m_pImpl->m_pCurrent->children);
    if (!n) {
        return KV_ERROR("XML element has no child element", KvCode::NOT_FOUND);
    }
    m_pImpl->m_pCurrent = n;
    return KvCode::OK;
}

KvResult KvXMLDocument::GoToNext() {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // From the last child this fails rather than climbing back to the parent.
    xmlNode* n = FirstElement(m_pImpl->m_pCurrent->next);
    if (!n) {
        return KV_ERROR("No further XML element", KvCode::NOT_FOUND);
    }
    m_pImpl->m_pCurrent = n;
    return KvCode::OK;
}

KvResult KvXMLDocument::GoToNext(const KvString& name) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // The search starts at the next sibling, so the current element is never matched even when it
    // has that name.
    xmlNode* n = FirstNamed(m_pImpl->m_pCurrent->next, name);
    if (!n) {
        return KV_ERROR("No further XML element \"" + name + "\"", KvCode::NOT_FOUND);
    }
    m_pImpl->m_pCurrent = n;
    return KvCode::OK;
}

KvResult KvXMLDocument::GoToParent() {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // The root's parent is the document node, which is not an element; that is how the root is
    // recognised.
    xmlNode* parent = m_pImpl->m_pCurrent->parent;
    if (!IsElement(parent)) {
        return KV_ERROR("The root XML element has no parent", KvCode::NOT_FOUND);
    }
    m_pImpl->m_pCurrent = parent;
    return KvCode::OK;
}

KvResult KvXMLDocument::PushLocation() {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // The same element may be pushed more than once, and each push needs its own pop.
    m_pImpl->m_Stack.push_back(m_pImpl->m_pCurrent);
    return KvCode::OK;
}

KvResult KvXMLDocument::PopLocation() {
    // Needs no loaded document, only a non-empty stack.
    if (m_pImpl->m_Stack.empty()) {
        return KV_ERROR("No XML location to return to", KvCode::WRONG_STATE);
    }
    xmlNode* n = m_pImpl->m_Stack.back();
    m_pImpl->m_Stack.pop_back();
    // The entry is popped even when its element was deleted, so the next pop sees the entry below
    // it.
    if (!n) {
        return KV_ERROR("The remembered XML element was deleted", KvCode::WRONG_STATE);
    }
    m_pImpl->m_pCurrent = n;
    return KvCode::OK;
}

// ---- editing ---------------------------------------------------------------------

namespace {
bool ValidText(const KvString& s) {
    // xmlCheckUTF8 returns nonzero for well-formed UTF-8, so a lone Latin-1 byte such as 0xE9 is
    // rejected.
    return Xml().xmlCheckUTF8(X(s)) != 0;
}
}  // namespace

KvResult KvXMLDocument::CreateElement(const KvString& name) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    if (Xml().xmlValidateName(X(name), 0) != 0) {
        return KV_ERROR("Invalid XML element name \"" + name + "\"", KvCode::INVALID_ARGUMENT);
    }
    // Appended as the last child, with no namespace. The new element becomes current.
    xmlNode* n = Xml().xmlNewChild(m_pImpl->m_pCurrent, nullptr, X(name), nullptr);
    if (!n) {
        return KV_ERROR("Cannot create XML element \"" + name + "\"", KvCode::NO_MEMORY);
    }
    m_pImpl->m_pCurrent = n;
    return KvCode::OK;
}

KvResult KvXMLDocument::CreateElement(const KvString& name, const KvString& value) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // The text is checked before the element is created, so an invalid value adds nothing.
    if (!ValidText(value)) {
        return KV_ERROR("The value of XML element \"" + name + "\" is not UTF-8 text",
                        KvCode::INVALID_ARGUMENT);
    }
    xmlNode* parent = m_pImpl->m_pCurrent;
    // Creating the element moves the cursor to it; the cursor is set back to parent afterwards, so
    // this overload leaves it where it was.
    if (const KvResult r = CreateElement(name); r != 0) {
        return r;
    }
    // Added as plain text: an '&' in a value is a character, not an entity.
    Xml().xmlNodeAddContent(m_pImpl->m_pCurrent, X(value));
    m_pImpl->m_pCurrent = parent;
    return KvCode::OK;
}

KvResult KvXMLDocument::DeleteElement(const KvString& name) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // Deletes only the first direct child with that name; later children with the same name stay.
    xmlNode* n = FirstNamed(m_pImpl->m_pCurrent->children, name);
    if (!n) {
        return KV_ERROR("XML element \"" + name + "\" not found", KvCode::NOT_FOUND);
    }
    // Forget must run before the free, because it follows parent links from remembered elements up
    // through this subtree.
    m_pImpl->Forget(n);
    Xml().xmlUnlinkNode(n);
    Xml().xmlFreeNode(n);
    return KvCode::OK;
}

KvResult KvXMLDocument::DeleteCurrentElement() {
    if (!IsLoaded()) {
        return NoDocument();
    }
    xmlNode* n = m_pImpl->m_pCurrent;
    // The root is the element whose parent is not an element. Deleting it would leave the document
    // with no root.
    if (!IsElement(n->parent)) {
        return KV_ERROR("The root XML element cannot be deleted", KvCode::INVALID_ARGUMENT);
    }
    // The cursor moves to the parent first, so it never points at freed memory.
    m_pImpl->m_pCurrent = n->parent;
    m_pImpl->Forget(n);
    Xml().xmlUnlinkNode(n);
    Xml().xmlFreeNode(n);
    return KvCode::OK;
}

KvResult KvXMLDocument::GetElementName(KvString& name) const {
    if (!IsLoaded()) {
        return NoDocument();
    }
    name = KvString(reinterpret_cast<const char*>(m_pImpl->m_pCurrent->name));
    return KvCode::OK;
}

KvResult KvXMLDocument::SetElementName(const KvString& name) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    if (Xml().xmlValidateName(X(name), 0) != 0) {
        return KV_ERROR("Invalid XML element name \"" + name + "\"", KvCode::INVALID_ARGUMENT);
    }
    Xml().xmlNodeSetName(m_pImpl->m_pCurrent, X(name));
    return KvCode::OK;
}

KvResult KvXMLDocument::GetValue(KvString& value) const {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // xmlNodeGetContent joins all descendant text, so for a parent the value includes its
    // children's text and indentation.
    value = TakeString(Xml().xmlNodeGetContent(m_pImpl->m_pCurrent));
    return KvCode::OK;
}

KvResult KvXMLDocument::SetValue(const KvString& value) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    if (!ValidText(value)) {
        return KV_ERROR("XML element values must be UTF-8 text", KvCode::INVALID_ARGUMENT);
    }
    xmlNode* n = m_pImpl->m_pCurrent;
    // All children are removed, elements included, so that the element holds only the new text.
    // Remembered elements among them are forgotten first.
    for (xmlNode* c = n->children; c;) {
        xmlNode* next = c->next;
        m_pImpl->Forget(c);
        Xml().xmlUnlinkNode(c);
        Xml().xmlFreeNode(c);
        c = next;
    }
    // Added as literal text, so characters such as < and & are escaped when the document is saved.
    Xml().xmlNodeAddContent(n, X(value));
    return KvCode::OK;
}

KvResult KvXMLDocument::GetValue(const KvString& childName, KvString& value) const {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // Reads a direct child's text without moving the cursor.
    xmlNode* n = FirstNamed(m_pImpl->m_pCurrent->children, childName);
    if (!n) {
        return const_cast<KvXMLDocument*>(this)->KV_ERROR(
            "XML element \"" + childName + "\" not found", KvCode::NOT_FOUND);
    }
    value = TakeString(Xml().xmlNodeGetContent(n));
    return KvCode::OK;
}

KvResult KvXMLDocument::GetAttribute(const KvString& name, KvString& value) const {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // Only an attribute without a namespace matches.
    xmlChar* v = Xml().xmlGetNoNsProp(m_pImpl->m_pCurrent, X(name));
    if (!v) {
        return const_cast<KvXMLDocument*>(this)->KV_ERROR(
            "XML attribute \"" + name + "\" not found", KvCode::NOT_FOUND);
    }
    value = TakeString(v);
    return KvCode::OK;
}

KvResult KvXMLDocument::SetAttribute(const KvString& name, const KvString& value) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    if (Xml().xmlValidateName(X(name), 0) != 0 || !ValidText(value)) {
        return KV_ERROR("Invalid XML attribute \"" + name + "\" or value",
                        KvCode::INVALID_ARGUMENT);
    }
    // Adds the attribute, or replaces the value of an existing one.
    if (!Xml().xmlSetProp(m_pImpl->m_pCurrent, X(name), X(value))) {
        return KV_ERROR("Cannot set XML attribute \"" + name + "\"", KvCode::NO_MEMORY);
    }
    return KvCode::OK;
}

KvResult KvXMLDocument::DeleteAttribute(const KvString& name) {
    if (!IsLoaded()) {
        return NoDocument();
    }
    // A null namespace matches only attributes without one, the same ones that GetAttribute reads.
    xmlAttr* a = Xml().xmlHasNsProp(m_pImpl->m_pCurrent, X(name), nullptr);
    if (!a) {
        return KV_ERROR("XML attribute \"" + name + "\" not found", KvCode::NOT_FOUND);
    }
    Xml().xmlRemoveProp(a);
    return KvCode::OK;
}
