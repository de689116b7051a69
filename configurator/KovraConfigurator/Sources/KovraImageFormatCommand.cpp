/*
 * Carries out the four image-format terminal mnemonics by writing camera parameters through
 * CameraLinkGigE, not by sending command text. shw and svw set a window, sdm the taps and sbd the
 * bit depth. KovraApplyImageFormatCommand splits the value into whitespace-separated words and
 * dispatches on the mnemonic. Each handler checks its words; bad input goes through Refuse, which
 * records the message on the camera with INVALID_ARGUMENT.
 */
#include "KovraImageFormatCommand.h"

#include <charconv>
#include <optional>
#include <vector>

#include "CameraLinkGigE.h"
#include "KvGrabber.h"
#include "KvPixelType.h"
#include "VarkelKovra.h"

namespace {

// E.g. " 10  20\r\n" gives "10" and "20"; blank text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string_view::npos) {
        const size_t end = text.find_first_of(" \t\r\n", at);
        words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end;
    }
    return words;
}

std::optional<int64_t> Integer(std::string_view word) {
    int64_t value = 0;
    // The whole word must be a decimal integer: "12a", an empty word or "+5" give nullopt.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

KvResult Refuse(VarkelKovra& camera, const KvString& why) {
    return KV_SET_ERROR(camera, why, KvCode::INVALID_ARGUMENT);
}

// "shw" and "svw": two positions within the rows' ranges, in order, written
// with the window mode the camera has now.
KvResult ApplyWindow(CameraLinkGigE& writer, VarkelKovra& camera, bool horizontal,
                     const std::vector<std::string_view>& words) {
    const KovraRow mode =
        horizontal ? KovraRow::HORIZONTAL_WINDOW_MODE : KovraRow::VERTICAL_WINDOW_MODE;
    const KovraDescriptor& first =
        camera.GetDescriptor(horizontal ? KovraRow::HORIZONTAL_LEFT : KovraRow::VERTICAL_TOP);
    const KovraDescriptor& last =
        camera.GetDescriptor(horizontal ? KovraRow::HORIZONTAL_RIGHT : KovraRow::VERTICAL_BOTTOM);
    // Any word count other than two leaves both empty, which fails the ordered check.
    const auto start = words.size() == 2 ? Integer(words[0]) : std::nullopt;
    const auto end = words.size() == 2 ? Integer(words[1]) : std::nullopt;
    // The camera wants a column window at least two wide; a line window may
    // be a single line.
    const bool ordered = start && end && (horizontal ? *start < *end : *start <= *end);
    // The first descriptor bounds the start, the last bounds the end; e.g. "shw 0 1023" in range
    // writes start 0 and width 1024.
    if (!ordered || *start < first.m_nMin || *start > first.m_nMax || *end < last.m_nMin ||
        *end > last.m_nMax) {
        return Refuse(
            camera, KvString::Format(
                        "%s needs two numbers, the first %s the second, from %lld to %lld",
                        horizontal ? "shw" : "svw", horizontal ? "below" : "not above",
                        static_cast<long long>(first.m_nMin), static_cast<long long>(last.m_nMax)));
    }
    // current stays 0 unless the read sets it; the window is written with that mode.
    int64_t current = 0;
    camera.GetParameter(KvString(KovraName(mode)), current);
    return horizontal ? writer.SetHorizontalWindow(current, *start, *end - *start + 1)
                      : writer.SetVerticalWindow(current, *start, *end - *start + 1);
}

KvResult ApplyTaps(CameraLinkGigE& writer, VarkelKovra& camera,
                   const std::vector<std::string_view>& words) {
    // Only lowercase "on" or "off", as one word, are accepted.
    if (words.size() != 1 || (words[0] != "on" && words[0] != "off")) {
        return Refuse(camera, KvString("sdm needs \"on\" or \"off\""));
    }
    // "on" writes 2 taps, "off" writes 1.
    return writer.SetInt(KvString("Taps"), words[0] == "on" ? 2 : 1);
}

// The same family (grey or Bayer) and packing at the new depth; eight bits
// have no packing of their own, so from eight bits the grabber's packing
// decides, as it does after a read-back.
KvResult ApplyBitDepth(CameraLinkGigE& writer, VarkelKovra& camera,
                       const std::vector<std::string_view>& words) {
    const auto bits = words.size() == 1 ? Integer(words[0]) : std::nullopt;
    if (!bits || (*bits != 8 && *bits != 10 && *bits != 12)) {
        return Refuse(camera, KvString("sbd needs 8, 10 or 12"));
    }
    int64_t current = 0;
    camera.GetParameter(KvCameraParam::PIXEL_TYPE, current);
    // The colour family and packing are read from the current pixel type so that the new type
    // keeps them.
    const bool color = (uint64_t(current) & KvPixelID::FAMILY_COLOR) != 0;
    bool packed = (uint64_t(current) & KvPixelID::PACKED) != 0;
    // Neither packed nor normalized is set, the eight-bit case, so the grabber's packed setting
    // decides.
    if ((uint64_t(current) & (KvPixelID::PACKED | KvPixelID::NORMALIZED)) == 0) {
        if (KvGrabber* grabber = camera.GetGrabber()) {
            grabber->GetParameter(KvGrabberParam::PACKED, packed);
        }
    }
    // E.g. a packed Bayer 10-bit type with "sbd 12" becomes BAYER12 | PACKED; eight bits carry no
    // packing flag.
    uint64_t type = color ? KvPixelID::BAYER8 : KvPixelID::GRAY8;
    if (*bits == 10) {
        type = (color ? KvPixelID::BAYER10 : KvPixelID::GRAY10) |
               (packed ? KvPixelID::PACKED : KvPixelID::NORMALIZED);
    } else if (*bits == 12) {
        type = (color ? KvPixelID::BAYER12 : KvPixelID::GRAY12) |
               (packed ? KvPixelID::PACKED : KvPixelID::NORMALIZED);
    }
    return writer.SetInt(KvString("Pixel Type"), static_cast<int64_t>(type));
}

}  // namespace

bool KovraIsImageFormatCommand(std::string_view mnemonic) {
    // Exact, case-sensitive match on the mnemonic alone.
    return mnemonic == "shw" || mnemonic == "svw" || mnemonic == "sdm" || mnemonic == "sbd";
}

KvResult KovraApplyImageFormatCommand(CameraLinkGigE& writer, VarkelKovra& camera,
                                      std::string_view mnemonic, std::string_view value) {
    const std::vector<std::string_view> words = Words(value);
    if (mnemonic == "shw" || mnemonic == "svw") {
        return ApplyWindow(writer, camera, mnemonic == "shw", words);
    }
    if (mnemonic == "sdm") {
        return ApplyTaps(writer, camera, words);
    }
    if (mnemonic == "sbd") {
        return ApplyBitDepth(writer, camera, words);
    }
    // Any other mnemonic is refused with its text in the message.
    return Refuse(camera, KvString::Format("%.*s is no image format command",
                                           static_cast<int>(mnemonic.size()), mnemonic.data()));
}
