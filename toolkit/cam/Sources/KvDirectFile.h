#pragma once
// Writes one file past the page cache where the file system allows it: the
// bytes are gathered in a block-aligned buffer of the thread's own and go to
// the disk in large writes straight from it. Frames written this way cost
// the machine one copy and no cache pages, so a busy machine saves them at
// the disk's pace. The last part that fills no whole block goes out padded
// to a block and the file is cut back to its length; files on file systems
// without direct writes go through the cache as usual. A thread writes one
// such file at a time (they share its buffer).

#include <cstddef>

class KvDirectFile {
public:
    // A block every file system and disk takes for direct writes.
    static constexpr size_t BLOCK = 4096;

    // fd: a file open for writing, at a block-aligned position (a new file).
    explicit KvDirectFile(int fd);
    ~KvDirectFile();
    KvDirectFile(const KvDirectFile&) = delete;
    KvDirectFile& operator=(const KvDirectFile&) = delete;

    // Adds bytes to the file; false when writing failed (errno tells why).
    bool Append(const void* data, size_t size);
    // Writes what is left; false when that failed. Nothing is written after.
    bool Finish();

private:
    bool WriteBlocks(const void* data, size_t size);
    bool WriteCached(const void* data, size_t size);
    void SetDirect(bool direct);

    int m_nFd;
    bool m_bDirect = false;
    size_t m_nFilled = 0;  // bytes waiting in the thread's buffer
};
