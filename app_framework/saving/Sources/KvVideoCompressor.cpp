// AVI movies through FFmpeg: the container from libavformat, the encoders
// from libavcodec, colour-space changes for the encoders that want YUV from
// libswscale.

#include "KvVideoCompressor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

#include "FfmpegLibrary.h"

namespace {

// "rawvideo" is the encoder name that GetCodecName shows with its own wording instead of FFmpeg's
// long name.
constexpr const char* UNCOMPRESSED = "rawvideo";
// This is used as gop_size: at most 15 frames between key frames.
constexpr int KEY_FRAME_INTERVAL = 15;
// Example: 25 fps is stored as 25000 and 29.97 fps as 29970, with a scale of 1000.
constexpr uint32_t RATE_SCALE = 1000;  // the stream's rate counts thousandths of a frame

// The compressors offered, in the order the codec dialog lists them, with
// the pixel layout each takes in an AVI file.
struct CodecEntry {
    const char* m_pName;
    AVPixelFormat m_eFormat;
    bool m_bLossless;
    bool m_bHasQuality;
};
// Each m_pName is looked up with avcodec_find_encoder_by_name. m_eFormat is the frame layout
// handed to that encoder. m_bHasQuality decides whether Start sets a fixed quantiser from
// m_nQuality.
constexpr CodecEntry CODECS[] = {
    {UNCOMPRESSED, AV_PIX_FMT_BGRA, true, false},
    {"mjpeg", AV_PIX_FMT_YUVJ420P, false, true},
    {"ffv1", AV_PIX_FMT_BGR0, true, false},
    {"huffyuv", AV_PIX_FMT_BGRA, true, false},
};

const CodecEntry* FindEntry(const std::string& name) {
    for (const CodecEntry& entry : CODECS) {
        if (name == entry.m_pName) {
            return &entry;
        }
    }
    return nullptr;
}

void PutLittle32(std::fstream& file, std::streamoff at, uint32_t value) {
    // Writes the value at byte offset `at` in little-endian order, so 0x12345678 goes out as 78 56
    // 34 12.
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    file.seekp(at);
    file.write(bytes, 4);
}

}  // namespace

struct KvVideoCompressor::Encoder {
    // The library pointer is kept so the destructor frees everything through the same loaded
    // functions.
    explicit Encoder(const FfmpegLibrary& library) : ff(&library) {}
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    const FfmpegLibrary* ff;
    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pCodec = nullptr;
    AVStream* m_pStream = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pScaler = nullptr;
    AVPixelFormat m_eInput = AV_PIX_FMT_BGRA;
    bool m_bFileOpen = false;
    bool m_bHeaderWritten = false;

    // Resources are freed from the scaler down to the container. The avio file is closed only when
    // m_bFileOpen shows that avio_open succeeded, so a partly built encoder can be destroyed at
    // any step of Start.
    ~Encoder() {
        ff->sws_freeContext(m_pScaler);
        ff->av_packet_free(&m_pPacket);
        ff->av_frame_free(&m_pFrame);
        ff->avcodec_free_context(&m_pCodec);
        if (m_pFormat != nullptr && m_bFileOpen) {
            ff->avio_closep(&m_pFormat->pb);
        }
        ff->avformat_free_context(m_pFormat);
    }

    // Sends a frame (null: the end) and writes every packet the encoder has.
    bool Encode(AVFrame* frame) {
        // A null frame switches the encoder to draining, so it hands out the packets it still
        // holds. EAGAIN means it wants more input; EOF means it is fully drained.
        if (ff->avcodec_send_frame(m_pCodec, frame) < 0) {
            return false;
        }
        for (;;) {
            const int received = ff->avcodec_receive_packet(m_pCodec, m_pPacket);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return true;
            }
            if (received < 0) {
                return false;
            }
            // Packets carry times in the codec's time base; they are converted to the stream's
            // time base, which the muxer may change when it writes the header.
            ff->av_packet_rescale_ts(m_pPacket, m_pCodec->time_base, m_pStream->time_base);
            m_pPacket->stream_index = m_pStream->index;
            // The write takes over the packet's data and resets the packet, so the same m_pPacket
            // can receive the next one.
            if (ff->av_interleaved_write_frame(m_pFormat, m_pPacket) < 0) {
                return false;
            }
        }
    }
};

// Returns only the CODECS entries whose encoder the loaded FFmpeg has, in table order. The list is
// empty when FFmpeg cannot be loaded.
std::vector<KvVideoCodec> KvAvailableVideoCodecs() {
    std::vector<KvVideoCodec> codecs;
    std::string missing;
    const FfmpegLibrary* ff = LoadFfmpegLibrary(missing);
    if (ff == nullptr) {
        return codecs;  // no compressor on this machine
    }
    for (const CodecEntry& entry : CODECS) {
        if (ff->avcodec_find_encoder_by_name(entry.m_pName) != nullptr) {
            codecs.push_back({entry.m_pName, entry.m_bLossless, entry.m_bHasQuality});
        }
    }
    return codecs;
}

KvVideoCompressor::KvVideoCompressor() = default;

KvVideoCompressor::~KvVideoCompressor() {
    // A movie still open at destruction is finished and its rate patched, not deleted.
    if (m_bStarted) {
        Stop();
    }
}

std::string KvVideoCompressor::GetCodecName() {
    if (m_Choice.m_sCodec.empty()) {
        return {};
    }
    if (m_Choice.m_sCodec == UNCOMPRESSED) {
        return "Full Frames (Uncompressed)";
    }
    std::string missing;
    const FfmpegLibrary* ff = LoadFfmpegLibrary(missing);
    // The codec must be both in CODECS and known to FFmpeg. If either lookup fails, the error is
    // reported and an empty name is returned.
    const AVCodec* codec = ff != nullptr && FindEntry(m_Choice.m_sCodec) != nullptr
                               ? ff->avcodec_find_encoder_by_name(m_Choice.m_sCodec.c_str())
                               : nullptr;
    if (codec == nullptr) {
        KV_ERROR("Cannot open the video compressor!", KvCode::EXCEPTION);
        return {};
    }
    if (codec->long_name == nullptr) {
        KV_ERROR("Cannot get compressor information!", KvCode::EXCEPTION);
        return {};
    }
    return codec->long_name;
}

KvResult KvVideoCompressor::Fail(const char* message, KvResult code, int line) {
    // errno is read before Release, because freeing the encoder may change it. Every failure drops
    // the whole encoder, so a failed Start leaves nothing half open.
    const int systemError = errno;
    Release();
    return SetErrorInfo(message, code, "KvVideoCompressor", line,
                        static_cast<uint32_t>(systemError));
}

void KvVideoCompressor::Release() {
    m_pEncoder.reset();
}

KvResult KvVideoCompressor::Start(const std::string& path, uint16_t width, uint16_t height,
                                  uint16_t bytesPerPixel, double frameRate,
                                  uint64_t ticksPerSecond) {
    // Calling Start on a running compressor finishes the earlier movie first.
    if (m_bStarted) {
        Stop();
    }
    ClearErrorInfo();
    std::string missing;
    const FfmpegLibrary* ff = LoadFfmpegLibrary(missing);
    if (ff == nullptr) {
        return Fail("Cannot find a suitable compressor!", KvCode::EXCEPTION, __LINE__);
    }
    // FFmpeg's notes (rates reduced, colour range) are no failure of the
    // movie; its errors come back through the calls below.
    ff->av_log_set_level(AV_LOG_ERROR);
    m_sPath = path;
    const CodecEntry* entry = FindEntry(m_Choice.m_sCodec);
    const AVCodec* codec =
        entry != nullptr ? ff->avcodec_find_encoder_by_name(entry->m_pName) : nullptr;
    if (codec == nullptr) {
        return Fail("Cannot find a suitable compressor!", KvCode::EXCEPTION, __LINE__);
    }
    if (width == 0 || height == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return Fail("Image format not accepted by compressor!", KvCode::EXCEPTION, __LINE__);
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nBytesPerPixel = bytesPerPixel;
    // With no tick rate given, timestamps are taken as nanoseconds. A zero rate would divide by
    // zero in PatchRate.
    m_nTicksPerSecond = ticksPerSecond != 0 ? ticksPerSecond : 1000000000;
    // The rate is clamped to 0..1e6 fps and scaled, so 29.97 gives 29970. Anything that comes out
    // as 0 (0 or negative, or under 0.001 fps) becomes 1 fps, stored as 1000.
    m_nStartRate = static_cast<uint32_t>(std::clamp(frameRate, 0.0, 1e6) * RATE_SCALE);
    if (m_nStartRate == 0) {
        m_nStartRate = RATE_SCALE;
    }

    m_pEncoder = std::make_unique<Encoder>(*ff);
    Encoder& e = *m_pEncoder;
    e.m_eInput = bytesPerPixel == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    e.m_pFrame = ff->av_frame_alloc();
    e.m_pPacket = ff->av_packet_alloc();
    if (e.m_pFrame == nullptr || e.m_pPacket == nullptr) {
        return Fail("Cannot allocate memory for a temporary buffer!", KvCode::NOT_FOUND, __LINE__);
    }
    // The frame takes the encoder's layout, not the input's. AddFrame converts or copies each
    // picture into it.
    e.m_pFrame->format = entry->m_eFormat;
    e.m_pFrame->width = width;
    e.m_pFrame->height = height;
    if (ff->av_frame_get_buffer(e.m_pFrame, 0) < 0) {
        return Fail("Cannot allocate memory for a temporary buffer!", KvCode::NOT_FOUND, __LINE__);
    }

    // The name is claimed first, so that an existing movie is never replaced.
    const int claimed = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claimed < 0) {
        return Fail("Cannot open movie file for writing!", KvCode::NOT_FOUND, __LINE__);
    }
    close(claimed);
    // From here on, the file at the path was created by this call, so each failure removes it.
    // Fail runs first, so the encoder has closed the file before the unlink.
    const auto failAndRemove = [&](const char* message, KvResult code, int line) {
        const KvResult result = Fail(message, code, line);
        unlink(path.c_str());
        return result;
    };
    if (ff->avformat_alloc_output_context2(&e.m_pFormat, nullptr, "avi", path.c_str()) < 0 ||
        ff->avio_open(&e.m_pFormat->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return failAndRemove("Cannot open movie file for writing!", KvCode::NOT_FOUND, __LINE__);
    }
    e.m_bFileOpen = true;
    e.m_pStream = ff->avformat_new_stream(e.m_pFormat, nullptr);
    if (e.m_pStream == nullptr) {
        return failAndRemove("Cannot create video stream!", KvCode::EXCEPTION, __LINE__);
    }
    e.m_pCodec = ff->avcodec_alloc_context3(codec);
    if (e.m_pCodec == nullptr) {
        return failAndRemove("Not enough memory to start the compressor!", KvCode::EXCEPTION,
                             __LINE__);
    }
    e.m_pCodec->width = width;
    e.m_pCodec->height = height;
    e.m_pCodec->pix_fmt = entry->m_eFormat;
    // The time base is one frame's duration, 1000/29970 s at 29.97 fps, so a pts simply counts
    // frames.
    e.m_pCodec->time_base =
        AVRational{static_cast<int>(RATE_SCALE), static_cast<int>(m_nStartRate)};
    e.m_pCodec->framerate =
        AVRational{static_cast<int>(m_nStartRate), static_cast<int>(RATE_SCALE)};
    e.m_pCodec->gop_size = KEY_FRAME_INTERVAL;
    e.m_pCodec->thread_count = 1;
    if (entry->m_bHasQuality) {
        // Quality 100 is the encoder's finest quantiser (2), quality 1 its coarsest (31).
        const uint32_t quality = std::clamp<uint32_t>(m_Choice.m_nQuality, 1, 100);
        // Example: quality 100 gives 31 - 99*29/99 = 2, quality 50 gives 31 - 1421/99 = 31 - 14 =
        // 17, and quality 1 gives 31.
        const int quantiser = 31 - static_cast<int>((quality - 1) * 29 / 99);
        e.m_pCodec->flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA turns the quantiser into the lambda scale that global_quality uses. Setting
        // qmin and qmax to the same value pins every frame to it.
        e.m_pCodec->global_quality = FF_QP2LAMBDA * quantiser;
        e.m_pCodec->qmin = e.m_pCodec->qmax = quantiser;
    }
    // The global-header flag must be set before avcodec_open2 for it to take effect.
    if (e.m_pFormat->oformat->flags & AVFMT_GLOBALHEADER) {
        e.m_pCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (ff->avcodec_open2(e.m_pCodec, codec, nullptr) < 0) {
        return failAndRemove("Compression is not supported for this image buffer!",
                             KvCode::EXCEPTION, __LINE__);
    }
    // The stream parameters are copied after the encoder is opened, because opening fills in
    // values the container header needs.
    if (ff->avcodec_parameters_from_context(e.m_pStream->codecpar, e.m_pCodec) < 0) {
        return failAndRemove("Cannot create video stream!", KvCode::EXCEPTION, __LINE__);
    }
    e.m_pStream->time_base = e.m_pCodec->time_base;
    e.m_pStream->avg_frame_rate = e.m_pCodec->framerate;
    if (entry->m_eFormat != e.m_eInput) {
        // A scaler is made only when the layouts differ. For example, BGRA input needs one to
        // become YUVJ420P for mjpeg, but is copied as it is for rawvideo.
        e.m_pScaler = ff->sws_getContext(width, height, e.m_eInput, width, height, entry->m_eFormat,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (e.m_pScaler == nullptr) {
            return failAndRemove("Compression is not supported for this image buffer!",
                                 KvCode::EXCEPTION, __LINE__);
        }
    }
    if (ff->avformat_write_header(e.m_pFormat, nullptr) < 0) {
        return failAndRemove("Cannot set stream format. It probably isn't supported by the Codec!",
                             KvCode::EXCEPTION, __LINE__);
    }
    e.m_bHeaderWritten = true;
    m_nFrames = 0;
    m_bHaveFirst = false;
    m_nFirstTimestamp = m_nLastTimestamp = 0;
    m_bStarted = true;
    return KvCode::OK;
}

KvResult KvVideoCompressor::AddFrame(const void* pixels, uint64_t timestamp) {
    if (!m_bStarted || pixels == nullptr) {
        return KV_ERROR("Cannot compress image!", KvCode::EXCEPTION);
    }
    if (!m_bHaveFirst) {
        m_bHaveFirst = true;
        m_nFirstTimestamp = timestamp;
    }
    Encoder& e = *m_pEncoder;
    const FfmpegLibrary* ff = e.ff;
    // The encoder may still hold a reference to the previous frame's buffers. make_writable gives
    // the frame buffers of its own before they are overwritten.
    if (ff->av_frame_make_writable(e.m_pFrame) < 0) {
        return KV_ERROR("Cannot compress image!", KvCode::EXCEPTION);
    }
    // Input rows are taken as tightly packed: width times bytes per pixel, for example 640 * 4 =
    // 2560 bytes per row.
    const int rowBytes = m_nWidth * m_nBytesPerPixel;
    if (e.m_pScaler != nullptr) {
        const uint8_t* planes[1] = {static_cast<const uint8_t*>(pixels)};
        const int strides[1] = {rowBytes};
        ff->sws_scale(e.m_pScaler, planes, strides, 0, m_nHeight, e.m_pFrame->data,
                      e.m_pFrame->linesize);
    } else {
        // A plain copy is used only when input and encoder layouts match. These are single-plane
        // layouts, so plane 0 holds the whole picture.
        ff->av_image_copy_plane(e.m_pFrame->data[0], e.m_pFrame->linesize[0],
                                static_cast<const uint8_t*>(pixels), rowBytes, rowBytes, m_nHeight);
    }
    // The pts counts frames from 0 in the codec's time base, so at 30 fps frame 30 plays at 1 s.
    e.m_pFrame->pts = m_nFrames;
    if (!e.Encode(e.m_pFrame)) {
        return KV_ERROR("Cannot compress image!", KvCode::EXCEPTION);
    }
    // The count and last timestamp change only after a successful encode, so PatchRate measures
    // only the frames that reached the encoder.
    ++m_nFrames;
    m_nLastTimestamp = timestamp;
    return KvCode::OK;
}

void KvVideoCompressor::Stop() {
    if (!m_bStarted) {
        return;
    }
    // m_bStarted is cleared first, so the destructor does not call Stop a second time.
    m_bStarted = false;
    Encoder& e = *m_pEncoder;
    // The result of draining is not checked; the trailer is written either way.
    e.Encode(nullptr);
    if (e.m_bHeaderWritten) {
        e.ff->av_write_trailer(e.m_pFormat);
    }
    // Release closes the file through the Encoder destructor before PatchRate reopens it. This
    // ensures no buffered muxer write lands after the patched bytes.
    Release();
    PatchRate();
}

void KvVideoCompressor::Discard() {
    if (!m_bStarted) {
        return;
    }
    m_bStarted = false;
    Release();
    // Discard writes no trailer and deletes the movie file.
    unlink(m_sPath.c_str());
}

// The rate the frames were taken at: the intervals between the first and
// the last frame over the time between them. Frames without a time span
// (one frame, or a device that stamps them all alike) keep the start rate.
void KvVideoCompressor::PatchRate() {
    uint32_t rate = m_nStartRate;
    // Example: 31 frames stamped over 1,000,000,000 ticks at 1e9 ticks a second make 30 intervals
    // in 1 s, which gives 30000.
    if (m_nFrames >= 2 && m_nLastTimestamp > m_nFirstTimestamp) {
        const double seconds =
            static_cast<double>(m_nLastTimestamp - m_nFirstTimestamp) / m_nTicksPerSecond;
        const double measured = std::floor((m_nFrames - 1) / seconds * RATE_SCALE);
        // A measured rate below 1 or too large for 32 bits becomes 1.
        rate = measured >= 1 && measured < 4e9 ? static_cast<uint32_t>(measured) : 1;
    }
    // m_nWrittenRate keeps the computed rate even when the file cannot be reopened below.
    m_nWrittenRate = rate;
    std::fstream file(m_sPath, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) {
        return;  // the movie is left with its start rate
    }
    // The header sits at the start of the file; the stream header follows
    // its type "vids": handler, flags, priority and language, initial
    // frames, then scale and rate.
    std::vector<char> head(64 * 1024);
    // At most the first 64 KiB is read. gcount gives the bytes actually read from a shorter file,
    // and clear resets the end-of-file state so the later seekp and write can work.
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto size = static_cast<size_t>(file.gcount());
    file.clear();
    const std::string_view text(head.data(), size);
    // Each search finds the first occurrence of its four letters within the bytes read.
    const size_t main = text.find("avih");
    const size_t stream = text.find("vids");
    if (stream == std::string_view::npos || stream + 28 > size) {
        return;
    }
    // Counting from "vids": handler at +4, flags at +8, priority and language at +12, initial
    // frames at +16, scale at +20 and rate at +24. Rate divided by scale is frames per second, for
    // example 30000/1000 = 30.
    PutLittle32(file, static_cast<std::streamoff>(stream + 20), RATE_SCALE);
    PutLittle32(file, static_cast<std::streamoff>(stream + 24), rate);
    if (main != std::string_view::npos && main + 12 <= size) {
        // The file header's time a frame, in microseconds.
        PutLittle32(file, static_cast<std::streamoff>(main + 8), static_cast<uint32_t>(1e9 / rate));
    }
}
