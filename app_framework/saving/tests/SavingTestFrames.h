#pragma once
// Frames for the saving tests: a queue filled the way a receiver fills it,
// frames whose every byte depends on the frame and the offset (so a frame
// saved in the place of another shows), and a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KvImageBuffer.h"
#include "KvPixelType.h"

namespace SavingTest {

inline std::vector<uint8_t> Pattern(size_t size, uint32_t frame) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + frame * 31 + (i / 13));
    }
    return bytes;
}

// Completes one image into the queue with its id, its timestamp and the
// bytes given, as a receiver does.
inline void Produce(KvBufferQueue& queue, const std::vector<uint8_t>& bytes, uint32_t id,
                    uint64_t timestamp, uint32_t width = 0, uint32_t height = 0) {
    KvWriteSlot slot;
    ASSERT_EQ(queue.GetNextFreeBuffer(0, nullptr, slot), KvCode::OK);
    ASSERT_GE(slot.m_nSize, bytes.size());
    std::memcpy(slot.m_pData, bytes.data(), bytes.size());
    slot.m_pInfo->m_nImageSize = bytes.size();
    slot.m_pInfo->m_nWidth = width;
    slot.m_pInfo->m_nHeight = height;
    ASSERT_EQ(queue.CompleteWrite(slot.m_nSlot, KvCode::OK, id, timestamp), KvCode::OK);
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    return bytes;
}

inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "kvsave-XXXXXX").string();
        m_Path = mkdtemp(name.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::filesystem::path& Path() const { return m_Path; }
    std::string Str() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

}  // namespace SavingTest
