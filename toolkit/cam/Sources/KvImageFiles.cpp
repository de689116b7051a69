// Single frames to files: raw bytes and uncompressed bitmaps.

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <vector>

#include "KvDirectFile.h"
#include "KvImageBuffer.h"
#include "KvPixelTypeFactory.h"

namespace {

void Put16(std::vector<std::byte>& out, uint32_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::byte>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The bitmap form a source type is written in.
uint64_t BitmapTypeFor(const KvPixelType& source) {
    if (!source.IsColor()) {
        return KvPixelID::GRAY8;
    }
    switch (source.GetLayout()) {
        case KvPixelLayout::Rgba8:
        case KvPixelLayout::Bgra8:
            return KvPixelID::BGR32;
        default:
            return KvPixelID::BGR24;
    }
}

// Where the pixels of a bitmap start. A large bitmap ends on a whole disk
// block: a gap of zeros after its headers (the header's pixel offset allows
// one) spares the file the cut back of a part block after its direct writes,
// which costs the file system a read and a cached write of that block, one
// tenth of the saving rate of 1 MB frames. Small bitmaps keep their pixels
// right after the headers, where a gap would weigh.
size_t PixelOffset(size_t headers, size_t imageSize) {
    constexpr size_t DISK_BLOCK = KvDirectFile::BLOCK;
    constexpr size_t BLOCK_ALIGNED_FROM = size_t{256} << 10;
    if (imageSize < BLOCK_ALIGNED_FROM) {
        return headers;
    }
    return headers + (DISK_BLOCK - (headers + imageSize) % DISK_BLOCK) % DISK_BLOCK;
}

// A frame ready to go into a bitmap file: its headers and where its rows are.
struct BitmapFrame {
    std::vector<std::byte> m_Header;
    const std::byte* m_pPixels = nullptr;
    size_t m_nStride = 0;   // from one row of m_pPixels to the next
    size_t m_nRow = 0;      // the bytes of a row in the file, padding not counted
    size_t m_nPadding = 0;  // zeros after each row in the file
    uint32_t m_nHeight = 0;
    std::vector<std::byte> m_Converted;  // the rows, when they had to be converted
};

KvResult PrepareBitmap(const void* data, size_t size, uint32_t width, uint32_t height,
                       uint64_t pixelType, uint32_t conversionFlags, const KvRGBFilter* filter,
                       BitmapFrame& frame) {
    if (width == 0 || height == 0 || data == nullptr) {
        return KvCode::INVALID_ARGUMENT;
    }
    const KvPixelType source = KvPixelTypeFactory::GetPixelType(pixelType);
    if (!source.IsValid()) {
        return KvCode::INVALID_ARGUMENT;
    }
    const uint64_t targetID = BitmapTypeFor(source);
    std::unique_ptr<KvPixelConverter> converter;
    if (KvPixelTypeFactory::CreateConverter(pixelType, targetID, converter) != KvCode::OK) {
        return KvCode::NOT_SUPPORTED;
    }
    const KvPixelType target = KvPixelTypeFactory::GetPixelType(targetID);
    const uint32_t bytesPerPixel = target.GetBytesPerPixel();
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    const size_t stride = (row + 3) & ~size_t{3};
    const size_t palette = bytesPerPixel == 1 ? 256 * 4 : 0;
    const size_t imageSize = stride * height;
    const size_t offset = PixelOffset(14 + 40 + palette, imageSize);
    if (imageSize / height != stride || imageSize > std::numeric_limits<int32_t>::max() - offset ||
        width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return KvCode::INVALID_ARGUMENT;
    }

    // A frame already in the bitmap's own form (grey bytes, or colour with
    // no filter to apply) is written from where it is; others are converted
    // first.
    frame.m_nRow = row;
    frame.m_nHeight = height;
    if (pixelType == targetID && (!target.IsColor() || filter == nullptr)) {
        if (size < row * height) {
            return KvCode::BUFFER_TOO_SMALL;
        }
        frame.m_pPixels = static_cast<const std::byte*>(data);
        frame.m_nStride = row;
    } else {
        frame.m_Converted.resize(row * height);
        if (const KvResult result =
                converter->Convert(data, size, frame.m_Converted.data(), frame.m_Converted.size(),
                                   width, height, conversionFlags, filter);
            result != KvCode::OK) {
            return result;
        }
        frame.m_pPixels = frame.m_Converted.data();
        frame.m_nStride = row;
    }
    frame.m_nPadding = stride - row;

    std::vector<std::byte>& header = frame.m_Header;
    header.reserve(offset);
    header.push_back(std::byte{'B'});
    header.push_back(std::byte{'M'});
    Put32(header, static_cast<uint32_t>(offset + imageSize));
    Put32(header, 0);  // two reserved words
    Put32(header, static_cast<uint32_t>(offset));
    Put32(header, 40);
    Put32(header, width);
    Put32(header, height);  // positive: bottom-up
    Put16(header, 1);       // planes
    Put16(header, bytesPerPixel * 8);
    Put32(header, 0);  // no compression
    Put32(header, static_cast<uint32_t>(imageSize));
    Put32(header, 2835);  // 72 dots per inch
    Put32(header, 2835);
    Put32(header, palette != 0 ? 256 : 0);
    Put32(header, 0);
    for (uint32_t grey = 0; palette != 0 && grey < 256; ++grey) {
        const auto level = static_cast<std::byte>(grey);
        header.insert(header.end(), {level, level, level, std::byte{0}});
    }
    header.resize(offset);  // the gap before the pixels, zeros
    return KvCode::OK;
}

// Bitmaps store the bottom row first: the rows go out in that order, whole,
// each with its padding.
KvResult WriteBitmap(int fd, const BitmapFrame& frame, const std::function<void()>& frameRead) {
    static constexpr std::byte PADDING[4] = {};
    KvDirectFile file(fd);
    bool written = file.Append(frame.m_Header.data(), frame.m_Header.size());
    for (uint32_t y = frame.m_nHeight; written && y-- > 0;) {
        written = file.Append(frame.m_pPixels + y * frame.m_nStride, frame.m_nRow) &&
                  file.Append(PADDING, frame.m_nPadding);
    }
    if (frameRead) {
        frameRead();  // every row is in the file's buffer or on the disk
    }
    return written && file.Finish() ? KvCode::OK : KvCode::CANNOT_OPEN;
}

KvResult WriteRaw(int fd, const void* data, size_t size) {
    KvDirectFile file(fd);
    return file.Append(data, size) && file.Finish() ? KvCode::OK : KvCode::CANNOT_OPEN;
}

// Opens the path as a new or emptied file, writes it and closes it; a close
// that reports a failed write-back fails the save.
template <typename Write>
KvResult WritePath(const std::string& path, Write write) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return KvCode::CANNOT_CREATE;
    }
    const KvResult result = write(fd);
    if (close(fd) != 0 && result == KvCode::OK) {
        return KvCode::CANNOT_OPEN;
    }
    return result;
}

}  // namespace

KvResult KvImageBuffer::SaveRaw(const std::string& path, const void* data, size_t size) {
    if (data == nullptr && size != 0) {
        return KvCode::INVALID_ARGUMENT;
    }
    return WritePath(path, [&](int fd) { return WriteRaw(fd, data, size); });
}

KvResult KvImageBuffer::SaveRaw(int fd, const void* data, size_t size) {
    if (data == nullptr && size != 0) {
        return KvCode::INVALID_ARGUMENT;
    }
    return WriteRaw(fd, data, size);
}

KvResult KvImageBuffer::SaveBitmap(const std::string& path, const void* data, size_t size,
                                   uint32_t width, uint32_t height, uint64_t pixelType,
                                   uint32_t conversionFlags, const KvRGBFilter* filter) {
    BitmapFrame frame;
    if (const KvResult prepared =
            PrepareBitmap(data, size, width, height, pixelType, conversionFlags, filter, frame);
        prepared != KvCode::OK) {
        return prepared;
    }
    return WritePath(path, [&](int fd) { return WriteBitmap(fd, frame, {}); });
}

KvResult KvImageBuffer::SaveBitmap(int fd, const void* data, size_t size, uint32_t width,
                                   uint32_t height, uint64_t pixelType, uint32_t conversionFlags,
                                   const KvRGBFilter* filter,
                                   const std::function<void()>& frameRead) {
    BitmapFrame frame;
    if (const KvResult prepared =
            PrepareBitmap(data, size, width, height, pixelType, conversionFlags, filter, frame);
        prepared != KvCode::OK) {
        return prepared;
    }
    return WriteBitmap(fd, frame, frameRead);
}
