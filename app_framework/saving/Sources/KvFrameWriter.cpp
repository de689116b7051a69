// One frame of a saving run to its file or into the run's movie.

#include "KvFrameWriter.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "KvImageBuffer.h"
#include "KvImageIdList.h"
#include "KvPixelTypeFactory.h"
#include "KvTiffFrame.h"
#include "KvVideoCompressor.h"

namespace {
// The movie takes 32-bit BGR frames, as the display shows them.
constexpr uint64_t MOVIE_TYPE = KvPixelID::BGR32;
// The block direct writes start on.
constexpr size_t DISK_BLOCK = 4096;
}  // namespace

// The movie and the id list are not owned; the caller keeps them alive for the writer's life.
KvFrameWriter::KvFrameWriter(KvSavingFormat format, std::string location,
                             const KvFrameFormat& frames, bool rightPad, KvVideoCompressor* movie,
                             KvImageIdList* ids)
    : m_eFormat(format),
      m_sLocation(std::move(location)),
      m_Frames(frames),
      m_bRightPad(rightPad),
      m_pMovie(movie),
      m_pIdList(ids) {}

KvFrameWriter::~KvFrameWriter() = default;

// TIFF, raw and id runs only need the pixel type to be known. A bitmap takes either a colour or a
// grey conversion.
bool KvFrameWriter::CanConvert(KvSavingFormat format, uint64_t pixelType) {
    if (format == KvSavingFormat::Movie) {
        return KvPixelTypeFactory::HasConverter(pixelType, MOVIE_TYPE);
    }
    if (format == KvSavingFormat::Bmp) {
        return KvPixelTypeFactory::HasConverter(pixelType, KvPixelID::BGR24) ||
               KvPixelTypeFactory::HasConverter(pixelType, KvPixelID::GRAY8);
    }
    return KvPixelTypeFactory::HasPixelType(pixelType);
}

KvResult KvFrameWriter::Prepare(std::string& error) {
    // Checked here so that Write can call Add without testing the list again.
    if (m_eFormat == KvSavingFormat::ImageIds && (m_pIdList == nullptr || !m_pIdList->IsOpen())) {
        error = "Cannot create id file!";
        return KvCode::CANNOT_CREATE;
    }
    if (m_eFormat != KvSavingFormat::Movie) {
        return KvCode::OK;
    }
    // One converter serves all frames of the run; Write refuses a movie frame while it is missing.
    if (m_pMovie == nullptr || KvPixelTypeFactory::CreateConverter(
                                   m_Frames.m_nPixelType, MOVIE_TYPE, m_pConverter) != KvCode::OK) {
        error = "Grabbed images cannot be converted to bitmap format!";
        return KvCode::NOT_SUPPORTED;
    }
    try {
        // One BGR32 frame of width × height, reused for every movie frame.
        m_WorkBuffer.resize(KvPixelTypeFactory::GetPixelType(MOVIE_TYPE)
                                .GetBufferSizeFor(m_Frames.m_nWidth, m_Frames.m_nHeight));
    } catch (const std::bad_alloc&) {
        error = "Not enough memory for a frame of the movie";
        return KvCode::NO_MEMORY;
    }
    return KvCode::OK;
}

void KvFrameWriter::FreeAligned::operator()(uint8_t* bytes) const {
    std::free(bytes);
}

KvResult KvFrameWriter::WriteRaw(const std::string& path, const void* data, size_t size,
                                 std::string& error, const std::function<void()>& frameRead,
                                 const std::function<bool()>& mayName) {
    // Without frameRead, the frame is written straight from its own memory, with no copy.
    if (frameRead) {
        // The bytes are copied once, to where the disk takes them from, and
        // the frame is let go before the write.
        if (m_nRawCopySize < size) {
            // aligned_alloc needs a size that is a multiple of the alignment. For example, a
            // 5000-byte frame gets 8192 bytes.
            const size_t blocks = (size + DISK_BLOCK - 1) / DISK_BLOCK * DISK_BLOCK;
            m_RawCopy.reset(static_cast<uint8_t*>(std::aligned_alloc(DISK_BLOCK, blocks)));
            // The copy only grows and smaller frames reuse it; a failed allocation leaves size 0
            // so that the next frame tries again.
            m_nRawCopySize = m_RawCopy ? blocks : 0;
            if (!m_RawCopy) {
                error = "Not enough memory for a frame";
                return KvCode::NO_MEMORY;
            }
        }
        std::memcpy(m_RawCopy.get(), data, size);
        data = m_RawCopy.get();
        frameRead();
    }
    return KvWriteNewFile(
        path, [&](int fd, const std::string&) { return KvImageBuffer::SaveRaw(fd, data, size); },
        error, mayName);
}

KvResult KvFrameWriter::WriteTiff(const std::string& path, const void* data, size_t size,
                                  std::string& error, const std::function<void()>& frameRead,
                                  const std::function<bool()>& mayName) {
    KvTiffImage image;
    std::vector<uint8_t> pixels;  // per frame: the frame's own depth decides its size
    const uint8_t* samples = nullptr;
    if (const KvResult prepared =
            KvPrepareTiffFrame(m_Frames, data, size, m_bRightPad, image, pixels, samples, error);
        prepared != KvCode::OK) {
        return prepared;
    }
    // The file is built in memory and written like a raw frame: in one
    // piece, past the page cache.
    if (const KvResult encoded = KvEncodeTiff(image, samples, m_TiffFile, error,
                                              [this](bool isError, const std::string& text) {
                                                  if (!isError && m_OnLibraryMessage) {
                                                      m_OnLibraryMessage(text);
                                                  }
                                              });
        encoded != KvCode::OK) {
        return encoded;
    }
    // Released only after encoding, since `samples` may point into the frame itself.
    if (frameRead) {
        frameRead();
    }
    return KvWriteNewFile(
        path,
        [&](int fd, const std::string&) {
            return KvImageBuffer::SaveRaw(fd, m_TiffFile.data(), m_TiffFile.size());
        },
        error, mayName);
}

KvResult KvFrameWriter::Write(const void* data, size_t size, uint32_t imageID, uint64_t timestamp,
                              std::string& error, const std::function<void()>& frameRead,
                              const std::function<bool()>& mayName) {
    // Only the id is recorded. The data is ignored and no bytes are counted.
    if (m_eFormat == KvSavingFormat::ImageIds) {
        return m_pIdList->Add(imageID, error);
    }
    KvResult result = KvCode::OK;
    const std::string path = KvSavedFramePath(m_sLocation, imageID, m_eFormat);
    switch (m_eFormat) {
        case KvSavingFormat::Tiff:
            result = WriteTiff(path, data, size, error, frameRead, mayName);
            break;
        case KvSavingFormat::Raw:
            result = WriteRaw(path, data, size, error, frameRead, mayName);
            break;
        case KvSavingFormat::Bmp:
            // SaveBitmap receives frameRead and calls it itself.
            result = KvWriteNewFile(
                path,
                [&](int fd, const std::string&) {
                    return KvImageBuffer::SaveBitmap(fd, data, size, m_Frames.m_nWidth,
                                                     m_Frames.m_nHeight, m_Frames.m_nPixelType,
                                                     m_Frames.m_nConversionFlags,
                                                     m_Frames.m_pFilter, frameRead);
                },
                error, mayName);
            break;
        case KvSavingFormat::Movie:
            // Prepare was not run or did not succeed.
            if (!m_pConverter) {
                error = "The movie was not prepared";
                return KvCode::WRONG_STATE;
            }
            result = m_pConverter->Convert(data, size, m_WorkBuffer.data(), m_WorkBuffer.size(),
                                           m_Frames.m_nWidth, m_Frames.m_nHeight,
                                           m_Frames.m_nConversionFlags, m_Frames.m_pFilter);
            if (result != KvCode::OK) {
                error = "Frame " + std::to_string(imageID) +
                        " cannot be converted: " + m_pConverter->GetInfoString().str();
                return result;
            }
            // The frame is let go once it is converted; from here the work buffer holds the
            // pixels.
            if (frameRead) {
                frameRead();
            }
            result = m_pMovie->AddFrame(m_WorkBuffer.data(), timestamp);
            if (result != KvCode::OK) {
                error = m_pMovie->GetInfoString().str();
                return result;
            }
            // Counts the converted BGR32 bytes handed to the encoder, not the encoded size.
            m_nBytes += m_WorkBuffer.size();
            return KvCode::OK;
        case KvSavingFormat::ImageIds:
            break;  // written above
    }
    // Frame files are counted by their size on disk, including a TIFF's headers.
    if (result == KvCode::OK) {
        std::error_code ec;
        m_nBytes += std::filesystem::file_size(path, ec);
    }
    return result;
}
