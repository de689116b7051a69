#pragma once
// One AVI movie of 32-bit BGR frames, written through FFmpeg's encoders. The
// compressors offered are the encoders an AVI file carries well: full frames
// uncompressed, Motion JPEG (with its quality) and two lossless ones. A run
// starts the movie, adds its frames and stops it; stopping writes into the
// file the frame rate the frames' own timestamps show, since the rate known
// at the start is only the camera's estimate.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KvErrorInterface.h"

struct KvVideoCodec {
    std::string m_sName;  // the encoder's name ("rawvideo", "mjpeg" ...)
    bool m_bLossless = false;
    bool m_bHasQuality = false;  // the quality option means something to it
};

// The compressors this machine's FFmpeg can run, uncompressed first.
std::vector<KvVideoCodec> KvAvailableVideoCodecs();

// A compressor choice: the encoder and its options. No encoder: none chosen.
struct KvVideoCodecChoice {
    std::string m_sCodec;
    uint32_t m_nQuality = 75;  // 1 (smallest files) to 100 (best pictures)
};

class KvVideoCompressor : public KvErrorInterface {
public:
    KvVideoCompressor();
    ~KvVideoCompressor() override;
    KvVideoCompressor(const KvVideoCompressor&) = delete;
    KvVideoCompressor& operator=(const KvVideoCompressor&) = delete;

    void SetCodec(const KvVideoCodecChoice& choice) { m_Choice = choice; }
    const KvVideoCodecChoice& GetCodec() const { return m_Choice; }
    // The name the page shows: empty when none is chosen, "Full Frames
    // (Uncompressed)" for uncompressed frames, else the encoder's own
    // description ("Cannot open the video compressor!" recorded, and empty,
    // when this FFmpeg lacks it).
    std::string GetCodecName();

    // Creates the movie (never over an existing file). bytesPerPixel 4
    // (B, G, R, unused) or 3 (B, G, R); frameRate in frames a second (a rate
    // below 0.001 is taken as 1); ticksPerSecond: the unit of the frames'
    // timestamps. 0, or the code with the error text recorded.
    KvResult Start(const std::string& path, uint16_t width, uint16_t height, uint16_t bytesPerPixel,
                   double frameRate, uint64_t ticksPerSecond = 1000000000);
    // Adds a frame of width x height pixels, top row first. 33 with "Cannot
    // compress image!" when it could not be written; the frame is not counted.
    KvResult AddFrame(const void* pixels, uint64_t timestamp);
    // Ends the movie and writes the rate of the frames into it.
    void Stop();
    // Ends the movie without keeping it: the file Start made is removed, for
    // a run that never began taking frames.
    void Discard();

    bool IsStarted() const { return m_bStarted; }
    uint32_t GetFramesWritten() const { return m_nFrames; }
    // The stream rate written by the last Stop, in thousandths of a frame a second.
    uint32_t GetWrittenRate() const { return m_nWrittenRate; }

private:
    struct Encoder;
    KvResult Fail(const char* message, KvResult code, int line);
    void Release();
    void PatchRate();

    KvVideoCodecChoice m_Choice;
    std::unique_ptr<Encoder> m_pEncoder;
    bool m_bStarted = false;
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    uint16_t m_nBytesPerPixel = 0;
    uint32_t m_nFrames = 0;
    bool m_bHaveFirst = false;
    uint64_t m_nFirstTimestamp = 0;
    uint64_t m_nLastTimestamp = 0;
    uint64_t m_nTicksPerSecond = 1000000000;
    uint32_t m_nStartRate = 0;  // thousandths of a frame a second
    uint32_t m_nWrittenRate = 0;
    std::string m_sPath;
};
