/*
 * Reads a script line by line into words and parses numeric words. Next skips lines with no words
 * and numbers lines from 1, blank ones included. Split breaks a line at spaces and tabs, keeps
 * double-quoted words whole and drops a comment that starts with '#'. IpParseNumber turns a
 * decimal or 0x-prefixed word into a signed 64-bit value.
 */
#include "IpScriptReader.h"

#include <charconv>
#include <limits>

bool IpScriptReader::Next(IpScriptLine& line, std::string& error) {
    std::string text;
    while (std::getline(m_Input, text)) {
        ++m_nNumber;
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        auto words = Split(text, error);
        if (!words) {
            error = "line " + std::to_string(m_nNumber) + ": " + error;
            return false;
        }
        if (!words->empty()) {
            line.m_nNumber = m_nNumber;
            line.m_sText = text;
            line.m_Words = std::move(*words);
            return true;
        }
    }
    // The cleared error tells the end of the input apart from a bad line, since both answer false.
    error.clear();
    return false;
}

std::optional<std::vector<std::string>> IpScriptReader::Split(const std::string& text,
                                                              std::string& error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // '#' starts a comment only where a word would start; inside a word it is kept, as in a#b.
        if (c == '#') {
            break;
        }
        std::string word;
        if (c != '"') {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
                word.push_back(text[i++]);
            }
            words.push_back(std::move(word));
            continue;
        }
        ++i;
        bool closed = false;
        while (i < text.size()) {
            const char d = text[i++];
            if (d == '"') {
                closed = true;
                break;
            }
            // Only a backslash before a quote or another backslash escapes it; any other backslash
            // stays in the word.
            if (d == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) {
                word.push_back(text[i++]);
                continue;
            }
            word.push_back(d);
        }
        if (!closed) {
            error = "a quoted word is not closed";
            return std::nullopt;
        }
        // A closing quote ends the word even with text right after it, so "a"b gives the two words
        // a and b.
        words.push_back(std::move(word));
    }
    return words;
}

bool IpParseNumber(const std::string& word, int64_t& value) {
    std::string_view text = word;
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (magnitude > max + 1) {
            return false;
        }
        // The most negative value has no positive counterpart, so -9223372036854775808 is handled
        // apart; otherwise -0x10 gives -16.
        value = magnitude == max + 1 ? std::numeric_limits<int64_t>::min()
                                     : -static_cast<int64_t>(magnitude);
        return true;
    }
    if (magnitude > max) {
        return false;
    }
    value = static_cast<int64_t>(magnitude);
    return true;
}
