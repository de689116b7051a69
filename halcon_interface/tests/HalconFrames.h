/*
 * Brings the images the tests inspect into one form, HalconFrame, whose samples run pixel by pixel
 * with channels interleaved and rows top down. TIFFs are loaded through KvReadTiff, while bitmaps
 * are parsed here, their bottom-up rows flipped and BGR reordered to RGB, so that CountDifferences
 * can compare a host frame with a kvtool frame sample by sample. Problems are reported as gtest
 * failures, and a reader still returns a frame, empty or partly filled.
 */
#pragma once
// The frames the tests look at: TIFF files halcon-host wrote, and the bitmaps
// kvtool wrote for the same frames, both as rows top down without padding.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KvTiffFile.h"

struct HalconFrame {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nChannels = 0;  // 1 grey, 3 R G B
    uint32_t m_nBytesPerSample = 1;
    std::vector<uint8_t> m_Data;

    uint32_t At(uint32_t x, uint32_t y, uint32_t channel = 0) const {
        // i counts samples, and for 16-bit frames each sample takes two little-endian bytes: x =
        // 5, y = 7 in a 640-wide grey frame gives i = 4485, read from bytes 8970 and 8971.
        const size_t i = (size_t(y) * m_nWidth + x) * m_nChannels + channel;
        if (m_nBytesPerSample == 2) {
            return m_Data[2 * i] | uint32_t(m_Data[2 * i + 1]) << 8;
        }
        return m_Data[i];
    }
    double Mean() const {
        double sum = 0;
        for (uint8_t b : m_Data) {
            sum += b;
        }
        // An empty frame gives 0 instead of dividing by zero.
        return m_Data.empty() ? 0 : sum / m_Data.size();
    }
};

inline HalconFrame ReadHalconTiff(const std::string& path) {
    HalconFrame frame;
    KvTiffImage image;
    std::string error;
    EXPECT_EQ(KvReadTiff(path, image, frame.m_Data, error), 0u) << path << ": " << error;
    frame.m_nWidth = image.m_nWidth;
    frame.m_nHeight = image.m_nHeight;
    frame.m_nChannels = image.m_nSamplesPerPixel;
    // 8 bits give 1 byte per sample, 16 bits give 2.
    frame.m_nBytesPerSample = image.m_nBitsPerSample / 8;
    return frame;
}

// An uncompressed bitmap, 8 bits with a grey palette or 24 bits BGR, bottom up.
inline HalconFrame ReadBitmap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    HalconFrame frame;
    auto little = [&](size_t at, size_t bytes) {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes && at + i < file.size(); ++i) {
            value |= uint32_t(file[at + i]) << (8 * i);
        }
        return value;
    };
    // 54 bytes is the 14-byte file header plus the 40-byte info header, whose fields are read
    // below.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        ADD_FAILURE() << path << " is no bitmap";
        return frame;
    }
    const uint32_t offset = little(10, 4);
    frame.m_nWidth = little(18, 4);
    frame.m_nHeight = little(22, 4);
    const uint32_t bits = little(28, 2);
    frame.m_nChannels = bits == 24 ? 3 : 1;
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 8 bits take 12 bytes, and 640 pixels
    // at 24 bits take exactly 1920.
    const size_t stride = (size_t(frame.m_nWidth) * bits / 8 + 3) / 4 * 4;
    if (file.size() < offset + stride * frame.m_nHeight) {
        ADD_FAILURE() << path << " is shorter than its pixels";
        return frame;
    }
    for (uint32_t y = 0; y < frame.m_nHeight; ++y) {
        // Output row y is file row height − 1 − y, since the file stores the bottom row first.
        const uint8_t* row = &file[offset + stride * (frame.m_nHeight - 1 - y)];
        for (uint32_t x = 0; x < frame.m_nWidth; ++x) {
            if (frame.m_nChannels == 3) {
                frame.m_Data.insert(frame.m_Data.end(),
                                    {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            } else {
                frame.m_Data.push_back(row[x]);
            }
        }
    }
    return frame;
}

// The number of samples in which two frames of one shape differ.
inline size_t CountDifferences(const HalconFrame& a, const HalconFrame& b) {
    EXPECT_EQ(a.m_nWidth, b.m_nWidth);
    EXPECT_EQ(a.m_nHeight, b.m_nHeight);
    EXPECT_EQ(a.m_nChannels, b.m_nChannels);
    if (a.m_Data.size() != b.m_Data.size()) {
        // SIZE_MAX makes any comparison with 0 fail when the sizes differ, after the shape checks
        // above have shown why.
        return SIZE_MAX;
    }
    size_t differences = 0;
    for (size_t i = 0; i < a.m_Data.size(); ++i) {
        differences += a.m_Data[i] != b.m_Data[i];
    }
    return differences;
}
