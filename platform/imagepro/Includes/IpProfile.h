#pragma once
// The host's ini file, the plain settings file in which the host and its
// drivers keep their settings: "[Section]" lines followed by "Key=Value"
// lines. Section and key names compare without regard to case; a value is
// the text after '=' without surrounding blanks, one pair of surrounding
// quotes removed. A write changes only the line of its key (or adds one, and
// the section when it is missing) and keeps every other line, comments
// included; the file is replaced as a whole, so a crash never leaves half of
// it.

#include <cstdint>

extern "C" {
// Copies the value of a key, or the default when the file, the section or
// the key is missing, into the buffer (size characters including the
// terminating zero; a longer value is cut). Answers the number of
// characters copied.
uint32_t IpGetProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, uint32_t size, const char* path);
// Sets a key (creating the file, the section or the key as needed). False
// when the file cannot be read or written, or a name or the value holds a
// line break (which the file could not give back).
bool IpWriteProfileString(const char* section, const char* key, const char* value,
                          const char* path);
}
