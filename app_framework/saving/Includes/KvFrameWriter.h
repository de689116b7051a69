#pragma once
// Writes the frames of one saving run, one at a time, in the run's format:
// a TIFF, raw or bitmap file per frame, named by the frame's image id, in
// the run's folder, or the next frame of the run's movie. No file of an
// earlier run is ever replaced, and a frame that cannot be written leaves no
// cut file behind.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KvFrameFormat.h"
#include "KvResultCodes.h"
#include "KvSavingFormat.h"

class KvImageIdList;
class KvPixelConverter;
class KvVideoCompressor;

class KvFrameWriter {
public:
    // movie: the started compressor of a movie run; ids: the open list of an
    // image-id run; each is not used otherwise.
    KvFrameWriter(KvSavingFormat format, std::string location, const KvFrameFormat& frames,
                  bool rightPad, KvVideoCompressor* movie, KvImageIdList* ids = nullptr);
    ~KvFrameWriter();
    KvFrameWriter(const KvFrameWriter&) = delete;
    KvFrameWriter& operator=(const KvFrameWriter&) = delete;

    // Whether frames of this type can go into a bitmap file or a movie (the
    // other formats take every type).
    static bool CanConvert(KvSavingFormat format, uint64_t pixelType);

    // Makes what every frame reuses (the movie's frame buffer and its
    // converter). 24 when memory runs out, 26 when the frames cannot be
    // converted; the reason in `error`.
    KvResult Prepare(std::string& error);
    // Writes one frame; 0, or a code with the reason in `error`. `frameRead`
    // (when set) is called once the data is no longer needed, before the
    // disk write where the format allows: a grabber's buffer can go back to
    // it while the disk takes the frame. It is not called when writing
    // fails before that point. `mayName` (when set) is asked before a frame
    // file, written whole, takes its name: false drops the file and returns
    // 1 (aborted).
    KvResult Write(const void* data, size_t size, uint32_t imageID, uint64_t timestamp,
                   std::string& error, const std::function<void()>& frameRead = {},
                   const std::function<bool()>& mayName = {});
    // Bytes that reached the disk (files, or the movie's frames before encoding).
    uint64_t GetBytesWritten() const { return m_nBytes; }

    // What libtiff says about a file it writes (warnings; errors come back
    // from Write as well).
    std::function<void(const std::string&)> m_OnLibraryMessage;

private:
    KvResult WriteTiff(const std::string& path, const void* data, size_t size, std::string& error,
                       const std::function<void()>& frameRead,
                       const std::function<bool()>& mayName);
    KvResult WriteRaw(const std::string& path, const void* data, size_t size, std::string& error,
                      const std::function<void()>& frameRead, const std::function<bool()>& mayName);

    KvSavingFormat m_eFormat;
    std::string m_sLocation;
    KvFrameFormat m_Frames;
    bool m_bRightPad;
    KvVideoCompressor* m_pMovie;
    KvImageIdList* m_pIdList;
    std::unique_ptr<KvPixelConverter> m_pConverter;
    std::vector<uint8_t> m_WorkBuffer;
    std::vector<uint8_t> m_TiffFile;  // the TIFF file of the frame being written
    // A raw frame's copy, on a disk block so that it goes to the disk from there.
    struct FreeAligned {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t, FreeAligned> m_RawCopy;
    size_t m_nRawCopySize = 0;
    uint64_t m_nBytes = 0;
};
