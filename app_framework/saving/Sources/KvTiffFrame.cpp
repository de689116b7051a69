// Frames to TIFF images: colour through the display's conversion, grey with
// its own depth and the chosen zero padding.

#include "KvTiffFrame.h"

#include <cstring>
#include <memory>

#include "KvConversionFlags.h"
#include "KvPixelTypeFactory.h"

namespace {

KvResult Convert(const KvFrameFormat& format, const void* data, size_t size, uint64_t target,
                 uint32_t flags, std::vector<uint8_t>& pixels, std::string& error) {
    std::unique_ptr<KvPixelConverter> converter;
    // The factory picks the converter from the frame's pixel type to target. Its destination type,
    // not target itself, sizes the buffer below.
    if (KvPixelTypeFactory::CreateConverter(format.m_nPixelType, target, converter) != KvCode::OK) {
        error = "The frames' pixel type cannot be converted for a TIFF file";
        return KvCode::NOT_SUPPORTED;
    }
    const KvPixelType destination = converter->GetDestinationType();
    // pixels is sized to exactly what the converter writes for one frame of this width and height.
    pixels.resize(destination.GetBufferSizeFor(format.m_nWidth, format.m_nHeight));
    const KvResult result =
        converter->Convert(data, size, pixels.data(), pixels.size(), format.m_nWidth,
                           format.m_nHeight, flags, format.m_pFilter);
    if (result != KvCode::OK) {
        error =
            "The frame cannot be converted for a TIFF file: " + converter->GetInfoString().str();
    }
    return result;
}

// The 16-bit samples of `from` (`bytes` long) moved by `shift` bits, left
// when positive, into `pixels`; `from` may be `pixels` itself.
void ShiftSamples(const uint8_t* from, size_t bytes, int shift, std::vector<uint8_t>& pixels) {
    // When shifting in place, the buffer already holds the samples, so it must keep its size and
    // contents.
    if (from != pixels.data()) {
        pixels.resize(bytes);
    }
    // memcpy reads each 16-bit sample from a plain byte buffer without any alignment needs. An odd
    // trailing byte is left untouched.
    for (size_t i = 0; i + 2 <= bytes; i += 2) {
        uint16_t sample;
        std::memcpy(&sample, from + i, 2);
        // Example: a 12-bit sample 0x0ABC with shift 4 becomes 0xABC0, and shift -4 turns 0xABC0
        // back into 0x0ABC.
        sample = static_cast<uint16_t>(shift > 0 ? sample << shift : sample >> -shift);
        std::memcpy(&pixels[i], &sample, 2);
    }
}

}  // namespace

KvResult KvPrepareTiffFrame(const KvFrameFormat& format, const void* data, size_t size,
                            bool rightPad, KvTiffImage& image, std::vector<uint8_t>& pixels,
                            const uint8_t*& samples, std::string& error) {
    // samples is cleared first, so every failure path leaves it null instead of pointing at an
    // earlier frame.
    samples = nullptr;
    const KvPixelType source = KvPixelTypeFactory::GetPixelType(format.m_nPixelType);
    if (!source.IsValid() || format.m_nWidth == 0 || format.m_nHeight == 0) {
        error = "The frames' pixel type or size is unknown";
        return KvCode::INVALID_ARGUMENT;
    }
    image = KvTiffImage{};
    image.m_nWidth = format.m_nWidth;
    image.m_nHeight = format.m_nHeight;
    const uint32_t depth = source.GetBitDepth();
    if (source.IsColor()) {
        // 10- and 12-bit colour goes to 48-bit RGB (16 bits a sample) so no detail is lost. Every
        // other colour depth goes to 24-bit RGB.
        const uint64_t target = depth == 10 || depth == 12 ? KvPixelID::RGB48 : KvPixelID::RGB24;
        image.m_nSamplesPerPixel = 3;
        image.m_nBitsPerSample = target == KvPixelID::RGB48 ? 16 : 8;
        const KvResult result =
            Convert(format, data, size, target,
                    format.m_nConversionFlags | KvConversion::INTERPOLATE, pixels, error);
        samples = result == KvCode::OK ? pixels.data() : nullptr;
        return result;
    }
    // Grey: one sample a pixel, in the low bits of a 16-bit word once
    // unpacked, or in its top bits for a normalized type. A frame that comes
    // unpacked is read where it lies.
    const uint64_t unpacked = source.GetUnpackedID() & ~KvPixelID::INTERLACED;
    const uint8_t* grey = nullptr;
    size_t bytes = 0;
    if (unpacked != format.m_nPixelType) {
        if (const KvResult result =
                Convert(format, data, size, unpacked, format.m_nConversionFlags, pixels, error);
            result != KvCode::OK) {
            return result;
        }
        grey = pixels.data();
        bytes = pixels.size();
    } else {
        bytes = source.GetBufferSizeFor(format.m_nWidth, format.m_nHeight);
        // A frame read in place must hold at least a full buffer of its format. On the converted
        // path, this size check is left to the converter.
        if (size < bytes) {
            error = "The frame is shorter than its format";
            return KvCode::BUFFER_TOO_SMALL;
        }
        grey = static_cast<const uint8_t*>(data);
    }
    const KvPixelType written = KvPixelTypeFactory::GetPixelType(unpacked);
    image.m_nSamplesPerPixel = 1;
    // Bits per sample comes from the unpacked type's byte width, for example 16 for 12-bit grey
    // held in 16-bit words.
    image.m_nBitsPerSample = static_cast<uint16_t>(written.GetBytesPerPixel() * 8);
    samples = grey;
    // 8-bit samples fill their byte and 16-bit samples fill their word, so only the other depths
    // below 16 can need a shift.
    if (depth != 8 && depth < 16) {
        const int shift = 16 - static_cast<int>(depth);
        const bool inTopBits = written.IsNormalized();
        // A shift happens only when the requested padding differs from where the samples lie.
        // Right padding with low-bit samples shifts left by 16 minus depth (4 for 12 bits); left
        // padding with top-bit samples shifts right by the same amount.
        if (rightPad != inTopBits) {
            ShiftSamples(grey, bytes, rightPad ? shift : -shift, pixels);
            samples = pixels.data();
        }
    }
    return KvCode::OK;
}
