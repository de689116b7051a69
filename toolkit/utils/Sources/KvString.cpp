/*
 * Wraps a std::string member, m_sText, with printf-style formatting, bounds-checked substring and
 * edit operations, in-place case changes and trimming, and a case-insensitive comparison, plus a
 * bounded copy into a C buffer. Format first passes its format through KvTranslateFormat so I64
 * length prefixes become ll before vsnprintf reads them. The substring and edit methods clamp or
 * ignore out-of-range indices instead of letting std::string throw.
 */
#include "KvString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Rewrites each I64 length prefix found after a conversion's flags, width and precision into ll,
// so "%08I64x" becomes "%08llx". All other characters are copied unchanged, and a null format
// yields an empty string.
std::string KvTranslateFormat(const char* format) {
    std::string out;
    if (!format) {
        return out;
    }
    for (const char* p = format; *p; ++p) {
        out.push_back(*p);
        if (*p != '%') {
            continue;
        }
        // Copy flags, width and precision, then look for the I64 length prefix.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.*", *q)) {
            out.push_back(*q++);
        }
        if (q[0] == 'I' && q[1] == '6' && q[2] == '4') {
            out += "ll";
            q += 3;
        }
        // Steps back one so the loop's ++p lands on the conversion character, which is then copied
        // as ordinary text.
        p = q - 1;
    }
    return out;
}

KvString KvString::Format(const char* format, ...) {
    const std::string translated = KvTranslateFormat(format);
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // With a null buffer this pass only measures the output. It reads from a copy because a
    // va_list can't be reused once vsnprintf has consumed it.
    const int size = std::vsnprintf(nullptr, 0, translated.c_str(), copy);
    va_end(copy);
    std::string text;
    // A zero or negative (error) size leaves text empty.
    if (size > 0) {
        // One extra byte holds the NUL that vsnprintf writes, and the next resize drops it.
        text.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), translated.c_str(), args);
        text.resize(static_cast<size_t>(size));
    }
#pragma GCC diagnostic pop
    va_end(args);
    return KvString(std::move(text));
}

void KvString::SetAt(size_t index, char c) {
    if (index < m_sText.size()) {
        m_sText[index] = c;
    }
}

KvString KvString::Left(size_t count) const { return KvString(m_sText.substr(0, count)); }

KvString KvString::Right(size_t count) const {
    // Clamping keeps size() - count from underflowing, so Right(10) on "abc" returns "abc".
    count = std::min(count, m_sText.size());
    return KvString(m_sText.substr(m_sText.size() - count));
}

KvString KvString::Mid(size_t start, size_t count) const {
    // substr would throw when start is past the end, so an empty string is returned instead.
    if (start >= m_sText.size()) {
        return {};
    }
    return KvString(m_sText.substr(start, count));
}

KvString& KvString::Insert(size_t index, std::string_view text) {
    m_sText.insert(std::min(index, m_sText.size()), text);
    return *this;
}

KvString& KvString::Delete(size_t index, size_t count) {
    if (index < m_sText.size()) {
        m_sText.erase(index, count);
    }
    return *this;
}

size_t KvString::Replace(std::string_view what, std::string_view with) {
    if (what.empty()) {
        return 0;
    }
    size_t count = 0;
    size_t pos = 0;
    while ((pos = m_sText.find(what, pos)) != npos) {
        m_sText.replace(pos, what.size(), with);
        // Skipping past the inserted text stops a replacement that contains what from matching
        // again. Replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
        pos += with.size();
        ++count;
    }
    return count;
}

size_t KvString::Remove(char c) {
    const size_t before = m_sText.size();
    std::erase(m_sText, c);
    return before - m_sText.size();
}

KvString& KvString::MakeUpper() {
    for (char& c : m_sText) {
        // The unsigned char cast matters because toupper is undefined for negative values other
        // than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

KvString& KvString::MakeLower() {
    for (char& c : m_sText) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

KvString& KvString::TrimLeft(std::string_view chars) {
    // find_first_not_of returns npos when every character is trimmable, and the min turns that
    // into erasing the whole string.
    m_sText.erase(0, std::min(m_sText.find_first_not_of(chars), m_sText.size()));
    return *this;
}

KvString& KvString::TrimRight(std::string_view chars) {
    const size_t last = m_sText.find_last_not_of(chars);
    m_sText.erase(last == npos ? 0 : last + 1);
    return *this;
}

int KvString::CompareNoCase(std::string_view other) const {
    // Byte by byte over the whole length: a C comparison would stop at a NUL.
    const size_t n = std::min(m_sText.size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = std::tolower(static_cast<unsigned char>(m_sText[i]));
        const int b = std::tolower(static_cast<unsigned char>(other[i]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (m_sText.size() == other.size()) {
        return 0;
    }
    // When one string is a prefix of the other, the shorter one sorts first.
    return m_sText.size() < other.size() ? -1 : 1;
}

// Copies at most length-1 bytes and always adds a terminator. It returns false for a null or
// zero-length buffer or a truncated copy, so "hello" with length 4 gives "hel" and false.
bool KvStrcpy(char* buffer, size_t length, std::string_view text) {
    if (!buffer || length == 0) {
        return false;
    }
    const size_t n = std::min(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size();
}
