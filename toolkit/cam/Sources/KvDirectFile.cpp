// Block-aligned writes past the page cache.

#include "KvDirectFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t BLOCK = KvDirectFile::BLOCK;
// Bytes gathered before they go out in one write.
constexpr size_t BUFFER_SIZE = size_t{4} << 20;
// An aligned piece at least this large is written from where it lies.
constexpr size_t DIRECT_FROM_SOURCE = size_t{64} << 10;

struct FreeBuffer {
    void operator()(std::byte* block) const { std::free(block); }
};

// One buffer per thread, kept for the frames that follow (a saving worker
// writes one frame after another).
std::byte* ThreadBuffer() {
    static thread_local std::unique_ptr<std::byte, FreeBuffer> buffer(
        static_cast<std::byte*>(std::aligned_alloc(BLOCK, BUFFER_SIZE)));
    return buffer.get();
}

bool IsAligned(const void* data) {
    return reinterpret_cast<uintptr_t>(data) % BLOCK == 0;
}

}  // namespace

KvDirectFile::KvDirectFile(int fd) : m_nFd(fd) {
    SetDirect(ThreadBuffer() != nullptr);
}

KvDirectFile::~KvDirectFile() {
    SetDirect(false);
}

void KvDirectFile::SetDirect(bool direct) {
    if (direct == m_bDirect) {
        return;
    }
    const int flags = fcntl(m_nFd, F_GETFL);
    if (flags != -1 && fcntl(m_nFd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0) {
        m_bDirect = direct;
    }
}

bool KvDirectFile::WriteCached(const void* data, size_t size) {
    const auto* bytes = static_cast<const std::byte*>(data);
    while (size != 0) {
        const ssize_t written = write(m_nFd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Whole blocks from an aligned address; a file system that refuses them
// direct takes them through the cache.
bool KvDirectFile::WriteBlocks(const void* data, size_t size) {
    const auto* bytes = static_cast<const std::byte*>(data);
    while (m_bDirect && size != 0) {
        const ssize_t written = write(m_nFd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EINVAL) {
            return false;
        }
        if (written < 0 || written % BLOCK != 0) {
            // Refused, or cut short off a block boundary: the rest goes cached.
            SetDirect(false);
            if (written > 0) {
                bytes += written;
                size -= static_cast<size_t>(written);
            }
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return WriteCached(bytes, size);
}

bool KvDirectFile::Append(const void* data, size_t size) {
    const auto* bytes = static_cast<const std::byte*>(data);
    if (!m_bDirect) {
        return WriteCached(bytes, size);
    }
    // A large aligned piece goes out from where it is, without the copy.
    if (m_nFilled == 0 && IsAligned(bytes) && size >= DIRECT_FROM_SOURCE) {
        const size_t blocks = size - size % BLOCK;
        if (!WriteBlocks(bytes, blocks)) {
            return false;
        }
        return Append(bytes + blocks, size - blocks);
    }
    std::byte* buffer = ThreadBuffer();
    while (size != 0) {
        const size_t part = std::min(size, BUFFER_SIZE - m_nFilled);
        std::memcpy(buffer + m_nFilled, bytes, part);
        m_nFilled += part;
        bytes += part;
        size -= part;
        if (m_nFilled == BUFFER_SIZE) {
            m_nFilled = 0;
            if (!WriteBlocks(buffer, BUFFER_SIZE)) {
                return false;
            }
        }
    }
    return true;
}

bool KvDirectFile::Finish() {
    if (m_nFilled == 0) {
        return true;
    }
    std::byte* buffer = ThreadBuffer();
    const size_t filled = m_nFilled;
    m_nFilled = 0;
    const off_t start = lseek(m_nFd, 0, SEEK_CUR);
    if (m_bDirect && start >= 0) {
        // The last part block goes out direct too, padded with zeros to the
        // block, and the file is cut back to its length: no part of a frame
        // waits in the cache for a write of its own. (The buffer is whole
        // blocks long, so the padding fits.)
        const size_t padded = (filled + BLOCK - 1) / BLOCK * BLOCK;
        std::memset(buffer + filled, 0, padded - filled);
        return WriteBlocks(buffer, padded) &&
               ftruncate(m_nFd, start + static_cast<off_t>(filled)) == 0;
    }
    SetDirect(false);
    return WriteCached(buffer, filled);
}
