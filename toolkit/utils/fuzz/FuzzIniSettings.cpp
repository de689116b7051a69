// Any file may stand where a program keeps its settings. It must load (what
// can be read of it), and an entry written into it must read back after a
// write and a fresh load, with every entry that was readable before it
// unchanged: a corrupt line must never cost the user a good one.
//
// The input: section, key and value of the entry to write, the section and
// key of an entry to watch, then the file.
#include <cstdlib>
#include <string>

#include "KvFuzzFolder.h"
#include "KvFuzzInput.h"
#include "KvIniSettings.h"

namespace {

// Names are Unicode text in the file (as every program that shares it writes
// them): a byte that is no UTF-8 is read back as the Latin-1 letter it would
// be, so only names in UTF-8 are expected to come back byte for byte.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            cp = cp << 6 | (next & 0x3F);
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KvFuzzInput in(data, size);
    const std::string section(KvFuzzInput::Text(in.ShortRun()));
    const std::string key(KvFuzzInput::Text(in.ShortRun()));
    const std::string value(KvFuzzInput::Text(in.ShortRun()));
    const std::string watchedSection(KvFuzzInput::Text(in.ShortRun()));
    const std::string watchedKey(KvFuzzInput::Text(in.ShortRun()));
    if (key.empty() || !IsUtf8(section) || !IsUtf8(key)) {
        return 0;  // names that cannot come back byte for byte, see above
    }
    const KvFuzzFolder& folder = KvFuzzFolder::Get();
    const std::string path = folder.Write("settings.ini", in.Rest());

    KvString watched;
    bool watchedThere = false;
    {
        KvIniSettings settings{KvString(path)};
        if (settings.LoadFailed()) {
            return 0;
        }
        watchedThere = settings.Contains(watchedSection, watchedKey);
        watched = settings.GetString(watchedSection, watchedKey);
        settings.SetString(section, key, value);
        if (settings.Flush() != 0) {
            std::abort();
        }
    }
    const KvIniSettings reloaded{KvString(path)};
    if (reloaded.GetString(section, key, "-") != value) {
        std::abort();
    }
    const bool same = KvString(section).CompareNoCase(watchedSection) == 0 &&
                      KvString(key).CompareNoCase(watchedKey) == 0;
    if (watchedThere && !same && IsUtf8(watchedSection) && IsUtf8(watchedKey) &&
        reloaded.GetString(watchedSection, watchedKey) != watched) {
        std::abort();
    }
    return 0;
}
