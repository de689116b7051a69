/*
 * Parses a defect-map text. The first non-empty line is kept as the title, then each following
 * line must be a pixel entry "number: ...=column<tab>...=row" with all three numbers made of
 * digits only. Parsing stops at the first line that does not match, or at a last line without a
 * line end, and keeps the pixels read so far.
 */
#include "KovraDefectMap.h"

#include <cctype>
#include <optional>

namespace {

bool IsNumber(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        // The cast to unsigned char keeps isdigit defined for bytes above 127.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "N: ...=COLUMN<tab>...=ROW", each number made of digits only.
std::optional<KovraDefectivePixel> ParsePixel(std::string_view line) {
    const size_t colon = line.find(':');
    // The tab is searched from the colon on; e.g. "3: x=12\ty=40" gives number 3, column 12 and
    // row 40.
    const size_t tab = line.find('\t', colon == std::string_view::npos ? 0 : colon);
    if (colon == std::string_view::npos || tab == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view first = line.substr(colon + 1, tab - colon - 1);
    const std::string_view second = line.substr(tab + 1);
    const size_t equalsColumn = first.find('=');
    const size_t equalsRow = second.find('=');
    if (equalsColumn == std::string_view::npos || equalsRow == std::string_view::npos) {
        return std::nullopt;
    }
    KovraDefectivePixel pixel{std::string(TrimSpaces(line.substr(0, colon))),
                              std::string(TrimSpaces(first.substr(equalsColumn + 1))),
                              std::string(TrimSpaces(second.substr(equalsRow + 1)))};
    // Signs, decimals or empty parts reject the line, which ends the parse.
    if (!IsNumber(pixel.m_sNumber) || !IsNumber(pixel.m_sColumn) || !IsNumber(pixel.m_sRow)) {
        return std::nullopt;
    }
    return pixel;
}

}  // namespace

KovraDefectMap KovraParseDefectMap(std::string_view text) {
    KovraDefectMap map;
    // Leading line ends are skipped; text made only of line ends gives an empty map with no title.
    const size_t start = text.find_first_not_of("\r\n");
    if (start == std::string_view::npos) {
        return map;
    }
    text.remove_prefix(start);
    bool title = true;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        // Only a line that ends is whole: the last one may have been cut.
        if (end == std::string_view::npos && !title) {
            break;
        }
        const std::string_view line = text.substr(0, end);
        // The title is taken even from a line with no line end.
        if (title) {
            map.m_sTitle = std::string(line);
            title = false;
        } else if (auto pixel = ParsePixel(line)) {
            map.m_Pixels.push_back(std::move(*pixel));
        } else {
            break;
        }
        if (end == std::string_view::npos) {
            break;
        }
        // One line end: "\r\n", or a lone "\r" or "\n".
        const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return map;
}
