/*
 * Escapes names and values for a line-based key=value text and reverses the escapes. Names keep
 * letters, digits, '_', '-' and '.' and turn '/' into a backslash. Everything else becomes %XX for
 * code points up to U+00FF, %UXXXX for other BMP code points, and a %U surrogate pair beyond that;
 * bytes that are not valid UTF-8 are taken as Latin-1 code points. Values use C-style backslash
 * escapes, are quoted when they hold ';', ',' or '=' or have outer spaces, and double a leading
 * '@'. UnescapeValue also drops outer blanks, quotes and a trailing ';' comment.
 */
#include "KvIniText.h"

#include <cstdint>
#include <optional>

#include "KvUtf8.h"

namespace {

// Upper-case digits; the value escapes turn the letters into lower case with | 0x20.
constexpr char kHex[] = "0123456789ABCDEF";

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// The letter escapes of control characters, in both directions.
constexpr std::string_view kControls = "\a\b\f\n\r\t\v";
// kLetters[i] is the escape letter of kControls[i]; at index 3, for example, '\n' pairs with 'n'.
constexpr std::string_view kLetters = "abfnrtv";

// Next code point of a UTF-8 text; a byte that starts no valid sequence
// stands for itself (Latin-1), so that any 8-bit name survives a round trip.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t cp = 0;
    // C0 and C1 would only start overlong two-byte forms, so two-byte leads begin at C2. ASCII,
    // continuation bytes and F5–FF leave length at 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
    }
    // A lone or truncated lead consumes one byte and returns its value, so a final byte E9 gives
    // U+00E9.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return lead;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, which is below 0x800 and so is overlong and refused.
    // Two-byte overlongs are already excluded by the lead range.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return lead;
    }
    i += length;
    return cp;
}

// Writes "%U" and four upper-case hex digits, for example 0x20AC gives "%U20AC". The caller passes
// at most 0xFFFF, since only the low 16 bits are written.
void AppendUnit(std::string& out, uint32_t unit) {
    out += "%U";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kHex[(unit >> shift) & 0xF]);
    }
}

// Reads `count` hex digits at text[i]; nullopt when they are not all there.
std::optional<uint32_t> ReadHex(std::string_view text, size_t i, size_t count) {
    // A read past the end answers nullopt, so a truncated escape is left as literal text by the
    // callers.
    if (i + count > text.size()) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (size_t k = 0; k < count; ++k) {
        const auto digit = HexDigit(text[i + k]);
        if (!digit) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint32_t>(*digit);
    }
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

namespace KvIniText {

std::string EscapeName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        // '%' and the backslash are not in this set, so literal ones are written as %25 and %5C,
        // which keeps the decoding unambiguous.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == '.') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '/') {
            out.push_back('\\');
            ++i;
            continue;
        }
        // Example: "é" as C3 A9 gives U+00E9 and "%E9"; "€" as E2 82 AC gives "%U20AC".
        const char32_t cp = NextCodePoint(name, i);
        if (cp <= 0xFF) {
            out.push_back('%');
            out.push_back(kHex[cp >> 4]);
            out.push_back(kHex[cp & 0xF]);
        } else if (cp < 0x10000) {
            AppendUnit(out, cp);
        } else {
            // Example: U+1F600 gives v = 0xF600, so the high unit is D800 + 0x3D and the low unit
            // is DC00 + 0x200, written as "%UD83D%UDE00".
            const char32_t v = cp - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

std::string UnescapeName(std::string_view escaped) {
    std::string out;
    for (size_t i = 0; i < escaped.size();) {
        const char c = escaped[i];
        if (c == '\\') {
            out.push_back('/');
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < escaped.size() && escaped[i + 1] == 'U') {
            if (const auto unit = ReadHex(escaped, i + 2, 4)) {
                i += 6;
                char32_t cp = *unit;
                // A high surrogate joins only an immediately following %U low surrogate; a
                // surrogate left unpaired becomes U+FFFD at the line below.
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < escaped.size() &&
                    escaped.substr(i, 2) == "%U") {
                    const auto low = ReadHex(escaped, i + 2, 4);
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        i += 6;
                    }
                }
                KvAppendUtf8(out, (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : cp);
                continue;
            }
        } else if (c == '%') {
            if (const auto byte = ReadHex(escaped, i + 1, 2)) {
                // %XX is read as a code point up to U+00FF and written as UTF-8, so %E9 comes back
                // as C3 A9.
                KvAppendUtf8(out, *byte);
                i += 3;
                continue;
            }
        }
        // Any other character, including a malformed escape such as "%G1" or a lone '%', is copied
        // as it is.
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string EscapeValue(std::string_view value) {
    std::string out;
    // Example: "@x" is written "@@x"; UnescapeValue takes one '@' off again.
    if (!value.empty() && value.front() == '@') {
        out.push_back('@');  // "@@" reads back as a plain '@'
    }
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') {
            needsQuotes = true;
        }
        // After a \x or \0 escape a hex digit would be read as part of it.
        if (escapeNextIfHex && HexDigit(c)) {
            out += "\\x";
            // The | 0x20 lower-cases A–F and leaves digits alone, since '0'–'9' already have that
            // bit set.
            out.push_back(kHex[u >> 4] | 0x20);
            out.push_back(kHex[u & 0xF] | 0x20);
            continue;
        }
        escapeNextIfHex = false;
        if (c == '\0') {
            out += "\\0";
            escapeNextIfHex = true;
            continue;
        }
        if (const size_t control = kControls.find(c); control != std::string_view::npos) {
            out.push_back('\\');
            out.push_back(kLetters[control]);
            continue;
        }
        switch (c) {
            case '"':
            case '\\':
                out.push_back('\\');
                out.push_back(c);
                break;
            default:
                // The remaining C0 controls and DEL become \xHH, for example 0x1B gives "\x1b".
                if (u <= 0x1F || u == 0x7F) {
                    out += "\\x";
                    out.push_back(static_cast<char>(kHex[u >> 4] | 0x20));
                    out.push_back(static_cast<char>(kHex[u & 0xF] | 0x20));
                    escapeNextIfHex = true;
                } else {
                    out.push_back(c);  // UTF-8 bytes are written as they are
                }
        }
    }
    // Tabs are already escaped as \t at this point, so a space is the only blank that can sit at
    // either end.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
        out = '"' + out + '"';
    }
    return out;
}

std::string UnescapeValue(std::string_view raw) {
    std::string out;
    size_t i = 0;
    // Leading blanks are skipped only before the first quote.
    while (i < raw.size() && IsBlank(raw[i])) {
        ++i;
    }
    bool inQuotes = false;
    // Text inside quotes, escapes and non-blank characters move keptEnd forward; unquoted blanks
    // do not, so the resize drops them. Example: raw "a " followed by ` ;x` ends with out "a " and
    // keptEnd 2, which gives "a ".
    size_t keptEnd = 0;  // end of the text that trailing blanks may not cut
    for (; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            keptEnd = out.size();
            continue;
        }
        // An unquoted ';' ends the value; the rest of the line is a comment.
        if (c == ';' && !inQuotes) {
            break;
        }
        // A backslash that is the last character is kept literally.
        if (c != '\\' || i + 1 >= raw.size()) {
            out.push_back(c);
            if (inQuotes || !IsBlank(c)) {
                keptEnd = out.size();
            }
            continue;
        }
        const char e = raw[++i];
        if (const size_t letter = kLetters.find(e); letter != std::string_view::npos) {
            out.push_back(kControls[letter]);
            keptEnd = out.size();
            continue;
        }
        switch (e) {
            case '0':
                out.push_back('\0');
                break;
            case 'x': {
                uint32_t value = 0;
                size_t digits = 0;
                // Reads up to four hex digits: "\x41" gives 'A', and "\x20AC" gives 0x20AC,
                // written as the UTF-8 "€".
                while (i + 1 < raw.size() && digits < 4) {
                    const auto digit = HexDigit(raw[i + 1]);
                    if (!digit) {
                        break;
                    }
                    value = value * 16 + static_cast<uint32_t>(*digit);
                    ++i, ++digits;
                }
                // "\x" with no digits stays as those two characters.
                if (digits == 0) {
                    out += "\\x";
                } else if (value <= 0xFF) {
                    out.push_back(static_cast<char>(value));
                } else {
                    KvAppendUtf8(out, value);
                }
                break;
            }
            default:  // \" \\ \' \? and anything else stand for themselves
                out.push_back(e);
                break;
        }
        keptEnd = out.size();
    }
    out.resize(keptEnd);
    // The doubled '@' of a text that starts with '@', taken off once the
    // quotes are gone: a quoted text keeps it inside its quotes.
    if (out.starts_with("@@")) {
        out.erase(0, 1);
    }
    return out;
}

}  // namespace KvIniText
