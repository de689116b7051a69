// kvtool grab --format: frames through the saving library.

#include "KvToolSaving.h"

#include "KvPixelType.h"
#include "KvToolGrab.h"

// The options are held by reference, so the caller's KvToolGrabOptions must outlive the saver.
// Codec and quality go to the compressor here, once, before any movie can start.
KvToolFrameSaver::KvToolFrameSaver(const KvToolGrabOptions& options) : m_Options(options) {
    m_Movie.SetCodec({options.m_sCodec, options.m_nQuality});
}

KvToolFrameSaver::~KvToolFrameSaver() {
    Finish();
}

// The writer goes first because it was built with a pointer to m_Movie (see Save), so it no longer
// refers to the movie when the movie stops.
void KvToolFrameSaver::Finish() {
    m_pWriter.reset();
    m_Movie.Stop();
}

bool KvToolFrameSaver::Save(const void* data, size_t size, uint32_t imageID, uint64_t timestamp,
                            const KvFrameFormat& format, double frameRate, std::string& error) {
    KvSavingFormat target = m_Options.m_eFormat;
    // A pixel type the toolkit cannot name falls back to a raw file for every target but a movie,
    // which is refused instead.
    if (!KvPixelType::FromID(format.m_nPixelType).IsValid()) {
        if (target == KvSavingFormat::Movie) {
            error = "Frames of a pixel format the toolkit does not know cannot go into a movie";
            return false;
        }
        target = KvSavingFormat::Raw;
    }
    // The writer is reused only while the target and every field of the frame format match the
    // last frame's. A null writer (first frame, or a failed Prepare) always forces a new one.
    const bool sameFormat = m_pWriter && m_eWriterFormat == target &&
                            m_WriterFormat.m_nWidth == format.m_nWidth &&
                            m_WriterFormat.m_nHeight == format.m_nHeight &&
                            m_WriterFormat.m_nPixelType == format.m_nPixelType &&
                            m_WriterFormat.m_nConversionFlags == format.m_nConversionFlags &&
                            m_WriterFormat.m_pFilter == format.m_pFilter;
    if (!sameFormat) {
        // A started movie has its width and height fixed from its first frame, so a format change
        // mid-movie is refused rather than restarting it.
        if (target == KvSavingFormat::Movie && m_Movie.IsStarted()) {
            error = "The frames changed their format during the movie";
            return false;
        }
        if (target != KvSavingFormat::Raw &&
            !KvFrameWriter::CanConvert(target, format.m_nPixelType)) {
            error = "Grabbed images cannot be converted to bitmap format!";
            return false;
        }
        if (target == KvSavingFormat::Movie &&
            m_Movie.Start(m_Options.m_sOutput, static_cast<uint16_t>(format.m_nWidth),
                          static_cast<uint16_t>(format.m_nHeight), 4, frameRate) != KvCode::OK) {
            error = m_Movie.GetInfoString().str();
            return false;
        }
        m_pWriter =
            std::make_unique<KvFrameWriter>(target, m_Options.m_sOutput, format, true, &m_Movie);
        // Recorded before Prepare. If Prepare fails, the writer is dropped, so the next frame sees
        // a null writer and tries again.
        m_eWriterFormat = target;
        m_WriterFormat = format;
        if (m_pWriter->Prepare(error) != KvCode::OK) {
            m_pWriter.reset();
            return false;
        }
    }
    if (m_pWriter->Write(data, size, imageID, timestamp, error) != KvCode::OK) {
        return false;
    }
    // Counts only frames the writer accepted.
    ++m_nSaved;
    return true;
}
