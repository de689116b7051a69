#pragma once
// A private folder for targets whose code reads and writes files by path: made
// once per process under $TMPDIR (or /tmp), removed when the process ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

class KvFuzzFolder {
public:
    static const KvFuzzFolder& Get() {
        static const KvFuzzFolder folder;
        return folder;
    }

    std::string PathOf(const std::string& name) const { return m_sPath + "/" + name; }

    // Replaces the file with the bytes; its path.
    std::string Write(const std::string& name, std::span<const uint8_t> bytes) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    KvFuzzFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvfuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::abort();  // nowhere to put the files: no input could be run
        }
        m_sPath = pattern;
    }
    ~KvFuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_sPath, ignored);
    }

    std::string m_sPath;
};
