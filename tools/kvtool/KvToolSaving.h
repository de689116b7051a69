#pragma once
// kvtool grab's frames into files or a movie through the saving machinery
// of the camera programs' saving page: the same formats, names, conversions
// and refusals (an existing file is never replaced).

#include <cstdint>
#include <memory>
#include <string>

#include "KvFrameFormat.h"
#include "KvFrameWriter.h"
#include "KvVideoCompressor.h"

struct KvToolGrabOptions;

class KvToolFrameSaver {
public:
    explicit KvToolFrameSaver(const KvToolGrabOptions& options);
    ~KvToolFrameSaver();

    // Saves one frame of the format given; a pixel type the toolkit does not
    // know goes to a raw file whatever the format (not into a movie). The
    // first frame of a movie starts it at frameRate. False with the reason
    // in `error`.
    bool Save(const void* data, size_t size, uint32_t imageID, uint64_t timestamp,
              const KvFrameFormat& format, double frameRate, std::string& error);
    // Ends the movie; prints nothing.
    void Finish();
    uint32_t GetSaved() const { return m_nSaved; }

private:
    const KvToolGrabOptions& m_Options;
    KvVideoCompressor m_Movie;
    std::unique_ptr<KvFrameWriter> m_pWriter;
    KvFrameFormat m_WriterFormat;
    KvSavingFormat m_eWriterFormat = KvSavingFormat::Bmp;
    uint32_t m_nSaved = 0;
};
