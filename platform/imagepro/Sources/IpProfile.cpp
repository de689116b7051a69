/*
 * Reads and writes key=value entries in INI-style profile files, comparing section and key names
 * without regard to case. Reading searches only the first section of the name. It answers the
 * default when the file, section or key is missing or the file cannot be read. Writing reads the
 * whole file, changes or adds one line, and replaces the file by renaming a temporary copy written
 * beside it.
 */
#include "IpProfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view Trim(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    // Compares byte by byte through std::tolower, so only single-byte case differences are
    // ignored.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The section a "[name]" line opens; nullopt for other lines.
std::optional<std::string_view> SectionOf(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') {
        return std::nullopt;
    }
    const size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // Text after the closing bracket is ignored and the name is trimmed, so "[ Camera ] x" opens
    // Camera and "[]" opens a section with an empty name.
    return Trim(trimmed.substr(1, close - 1));
}

// The key of a "key=value" line; nullopt for comments and other lines.
std::optional<std::string_view> KeyOf(std::string_view line, std::string_view* value = nullptr) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') {
        return std::nullopt;
    }
    // Splits at the first '=', so a value may hold further '=' signs, and a line starting with '='
    // has an empty key.
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    if (value) {
        *value = Trim(trimmed.substr(equals + 1));
    }
    return Trim(trimmed.substr(0, equals));
}

// Removes one pair of matching single or double quotes around the whole value; a lone or
// mismatched quote stays.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The file's lines without line ends; nullopt when it exists but cannot be
// read, an empty list when it does not exist.
std::optional<std::vector<std::string>> ReadLines(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A file that cannot be opened counts as missing only when access says it does not exist;
        // a missing file reads as no lines, so writing can create it.
        if (access(path, F_OK) == 0) {
            return std::nullopt;
        }
        return std::vector<std::string>{};
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    if (file.bad()) {
        return std::nullopt;
    }
    return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    // The temporary file is named after the process id and written beside the target. Renaming it
    // over the target replaces the whole file at once; on any failure the temporary is removed and
    // the target left as it was.
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) {
            file << line << "\n";
        }
        file.flush();
        if (!file) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

uint32_t IpGetProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, uint32_t size, const char* path) {
    if (!buffer || size == 0) {
        return 0;
    }
    std::string value = defaultValue ? defaultValue : "";
    const auto lines = path && section && key ? ReadLines(path) : std::nullopt;
    if (lines) {
        bool inSection = false;
        for (const std::string& line : *lines) {
            if (const auto name = SectionOf(line)) {
                // Only the first section of the name is searched: the next section header ends the
                // search.
                if (inSection) {
                    break;
                }
                inSection = SameName(*name, section);
                continue;
            }
            std::string_view found;
            const auto name = KeyOf(line, &found);
            if (inSection && name && SameName(*name, key)) {
                value = std::string(Unquote(found));
                break;
            }
        }
    }
    // Values longer than size - 1 are cut, and the answer is the count copied without the
    // terminator; a 10-character value into an 8-byte buffer copies 7.
    const size_t copied = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = '\0';
    return static_cast<uint32_t>(copied);
}

bool IpWriteProfileString(const char* section, const char* key, const char* value,
                          const char* path) {
    // Line breaks are refused because they would split the entry into further lines of the file.
    if (!section || !key || !value || !path || HoldsLineBreak(section) || HoldsLineBreak(key) ||
        HoldsLineBreak(value) || Trim(key).empty()) {
        return false;
    }
    auto lines = ReadLines(path);
    if (!lines) {
        return false;
    }
    // The value is written as given, without quotes, though reading strips a matching pair.
    const std::string entry = std::string(key) + "=" + value;
    // Where the section starts and where its last entry is.
    std::optional<size_t> header;
    size_t last = 0;
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (const auto name = SectionOf(line)) {
            if (header) {
                break;
            }
            if (SameName(*name, section)) {
                header = i;
                last = i;
            }
            continue;
        }
        if (!header) {
            continue;
        }
        // The first entry of the key in the section is replaced in place and the file written at
        // once.
        if (const auto name = KeyOf(line); name && SameName(*name, key)) {
            (*lines)[i] = entry;
            return WriteLines(path, *lines);
        }
        if (!Trim(line).empty()) {
            // Blank lines do not move the insertion point, so a new entry lands right after the
            // section's last non-blank line.
            last = i;
        }
    }
    if (header) {
        lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(last) + 1, entry);
    } else {
        // A new section goes at the end of the file, after one blank line unless the file already
        // ends with one.
        if (!lines->empty() && !Trim(lines->back()).empty()) {
            lines->emplace_back();
        }
        lines->push_back("[" + std::string(section) + "]");
        lines->push_back(entry);
    }
    return WriteLines(path, *lines);
}
