// Any file may be opened as a connection configuration. It loads whole or is
// refused with the configuration unchanged; what loads must save and load
// again to the same entries, so that opening and saving a file never changes
// which devices it connects to.
#include <cstdlib>
#include <string>
#include <vector>

#include "KvConfig.h"
#include "KvFuzzFolder.h"
#include "KvXMLDocument.h"

namespace {

// Every entry's parameters in their text form, and the current entry.
std::vector<std::string> Entries(KvConfig& config) {
    std::vector<std::string> texts{std::to_string(config.GetCurrentDevice())};
    for (KvResult r = config.GoFirst(); r == 0; r = config.GoNext()) {
        for (uint32_t id = KvConfigParam::ANSWER_TIMEOUT; id < KvConfigParam::COUNT; ++id) {
            KvString text;
            config.GetParameter(id, text);
            texts.push_back(text.str());
        }
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KvFuzzFolder& folder = KvFuzzFolder::Get();
    KvXMLDocument doc;
    if (doc.LoadDocument(folder.Write("config.xml", {data, size})) != 0) {
        return 0;
    }
    KvConfig config;
    config.AddDevice();
    const std::vector<std::string> before = Entries(config);
    if (config.LoadFromXML(doc) != 0) {
        if (Entries(config) != before) {
            std::abort();  // a refused file changed the configuration
        }
        return 0;
    }
    const size_t current = config.GetCurrentDevice();
    const std::vector<std::string> loaded = Entries(config);
    KvXMLDocument out;
    out.CreateDocument("Camera_Interface_Application");
    config.GoFirst();
    for (size_t i = 0; i < current; ++i) {
        config.GoNext();
    }
    const std::string saved = folder.PathOf("saved.xml");
    if (config.SaveToXML(out) != 0 || out.SaveDocument(saved) != 0) {
        std::abort();
    }
    KvXMLDocument back;
    KvConfig again;
    if (back.LoadDocument(saved) != 0 || again.LoadFromXML(back) != 0 || Entries(again) != loaded) {
        std::abort();
    }
    return 0;
}
