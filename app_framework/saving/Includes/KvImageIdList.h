#pragma once
// The text file of a saving run that keeps no frames, only their image ids:
// one line "%08lu" per frame taken from the queue, in the order taken. Each
// line reaches the file before the next frame is taken, so a run that ends
// early leaves the ids up to its last frame.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "KvResultCodes.h"

class KvImageIdList {
public:
    KvImageIdList() = default;
    ~KvImageIdList() { Close(); }
    KvImageIdList(const KvImageIdList&) = delete;
    KvImageIdList& operator=(const KvImageIdList&) = delete;

    // Creates the file, or empties the one of that name. 16 when it cannot.
    KvResult Open(const std::string& path);
    bool IsOpen() const { return m_pFile != nullptr; }
    // 8 (with the reason in `error`) when the line cannot be written.
    KvResult Add(uint32_t imageID, std::string& error);
    void Close();

private:
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, FileCloser> m_pFile;
    std::string m_sPath;
};
