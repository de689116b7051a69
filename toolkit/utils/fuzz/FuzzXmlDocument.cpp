// Any file may be opened as a configuration document. Whatever loads is
// walked element by element, written back and loaded again: the second walk
// must meet the same elements with the same texts, or a file saved by the
// programs would lose what it was read with.
#include <cstdlib>
#include <string>
#include <vector>

#include "KvFuzzFolder.h"
#include "KvXMLDocument.h"

namespace {

// Element names in document order, each with its text when it has no child
// elements (the text of a parent holds the indentation a save adds).
std::vector<std::string> Walk(KvXMLDocument& doc) {
    std::vector<std::string> seen;
    int depth = 0;
    for (;;) {
        KvString name, value, attribute;
        doc.GetElementName(name);
        doc.GetAttribute("id", attribute);
        seen.push_back(name.str() + "@" + attribute.str());
        if (doc.GoToFirstChild() == 0) {
            ++depth;
            continue;
        }
        doc.GetValue(value);
        seen.push_back("=" + value.str());
        while (doc.GoToNext() != 0) {
            if (depth == 0) {
                return seen;
            }
            doc.GoToParent();
            --depth;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KvFuzzFolder& folder = KvFuzzFolder::Get();
    KvXMLDocument doc;
    if (doc.LoadDocument(folder.Write("input.xml", {data, size})) != 0) {
        return 0;
    }
    const std::vector<std::string> first = Walk(doc);
    const std::string saved = folder.PathOf("saved.xml");
    if (doc.SaveDocument(saved) != 0) {
        std::abort();  // a document that loaded must save
    }
    KvXMLDocument again;
    if (again.LoadDocument(saved) != 0 || Walk(again) != first) {
        std::abort();
    }
    return 0;
}
