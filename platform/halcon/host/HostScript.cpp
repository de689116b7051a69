/*
 * Turns script text into words and words into values. HostReadLine pulls lines until one holds a
 * word, and HostSplitLine cuts each line at blanks and quotes. HostValueOf then decides for each
 * word whether it is an integer, a real or a text. A text value points into its word, so the word
 * must outlive the value.
 */
#include "HostScript.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

bool HostSplitLine(const std::string& line, std::vector<HostWord>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Space, tab and carriage return separate words. Counting carriage return as a blank lets
        // lines that end in CR LF split cleanly.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A '#' ends the line only where a word would start. Inside an unquoted word, as in a#b,
        // it stays part of the text.
        if (c == '#') {
            break;
        }
        HostWord word;
        if (c == '\'') {
            word.m_bQuoted = true;
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '\'' || line[i + 1] == '\\')) {
                    word.m_sText += line[++i];
                } else if (line[i] == '\'') {
                    // The closing quote ends the word even with no blank after it. For example,
                    // 'ab'cd gives the quoted word ab and then the unquoted word cd.
                    closed = true;
                    ++i;
                    break;
                } else {
                    word.m_sText += line[i];
                }
            }
            if (!closed) {
                error = "a quoted word is not closed";
                // No words come back with the error, so a caller cannot run part of a broken line.
                words.clear();
                return false;
            }
        } else {
            const size_t end = line.find_first_of(" \t\r", i);
            word.m_sText = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool HostReadLine(std::istream& input, std::vector<HostWord>& words, std::string& error,
                  int& lineNumber) {
    std::string line;
    while (std::getline(input, line)) {
        // Every line read is counted, including blank and comment-only lines, so the number
        // matches the line in the file.
        ++lineNumber;
        // The error is cleared for each line, so the reason from an earlier line does not stick to
        // a later one.
        error.clear();
        if (!HostSplitLine(line, words, error)) {
            return true;
        }
        if (!words.empty()) {
            return true;
        }
    }
    return false;
}

Hcpar HostValueOf(const HostWord& word) {
    const std::string& text = word.m_sText;
    if (!word.m_bQuoted && !text.empty()) {
        int64_t integer = 0;
        const char* end = text.data() + text.size();
        const auto [stop, failure] = std::from_chars(text.data(), end, integer);
        // An integer needs the whole word to be digits, with an optional leading '-'. A value
        // beyond the int64_t range fails here, and since it has no '.', 'e' or 'E' it stays a
        // text.
        if (failure == std::errc() && stop == end) {
            return Hcpar{HCPAR_INT, integer, 0.0, nullptr};
        }
        char* realEnd = nullptr;
        errno = 0;
        const double real = std::strtod(text.c_str(), &realEnd);
        // Only decimal notation: "0x1e" and "inf" stay texts.
        const bool decimal = text.find_first_not_of("0123456789+-.eE") == std::string::npos &&
                             text.find_first_of(".eE") != std::string::npos;
        // The errno test catches reals out of range, so 1e999 stays a text, while 2.5 and 1e3
        // become reals.
        if (decimal && realEnd == text.c_str() + text.size() && errno == 0) {
            return Hcpar{HCPAR_REAL, 0, real, nullptr};
        }
    }
    // Quoted words are always texts, so '5' is the text 5 and not a number.
    return Hcpar{HCPAR_TEXT, 0, 0.0, text.c_str()};
}
