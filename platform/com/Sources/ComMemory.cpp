/*
 * Allocates task memory and length-prefixed BSTR strings with malloc, counting live blocks and
 * live strings in two atomic counters for leak checks. Also converts text between UTF-8 and
 * UTF-16, writing U+FFFD for each ill-formed sequence. Each block must be freed by the free
 * function of its own family, or the counters drift.
 */
#include "ComMemory.h"

#include "KvUtf8.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<int64_t> g_nTaskBlocks{0};
std::atomic<int64_t> g_nStrings{0};
}  // namespace

void* CoTaskMemAlloc(size_t size) {
    // A zero size still gets a one-byte block, so every success is a distinct pointer that is
    // counted and later freed.
    void* block = std::malloc(size ? size : 1);
    if (block) {
        ++g_nTaskBlocks;
    }
    return block;
}

void* CoTaskMemRealloc(void* block, size_t size) {
    if (!block) {
        return CoTaskMemAlloc(size);
    }
    // The block remains one live block whether or not realloc moves it, so the counter is left
    // alone.
    return std::realloc(block, size ? size : 1);
}

void CoTaskMemFree(void* block) {
    if (block) {
        --g_nTaskBlocks;
        std::free(block);
    }
}

// A BSTR points just past its 32-bit byte length; the text is followed by a
// terminating zero that the length does not count.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    // For length 3 with two-byte OLECHARs, 4 + (3 + 1) * 2 = 12 bytes.
    const size_t bytes = sizeof(uint32_t) + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block) {
        return nullptr;
    }
    ++g_nStrings;
    // The prefix counts bytes, not characters; SysStringLen divides by sizeof(OLECHAR) to get the
    // length back.
    const uint32_t byteLength = length * sizeof(OLECHAR);
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto* result = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
    if (text) {
        std::memcpy(result, text, length * sizeof(OLECHAR));
    } else {
        // A null text gives length zero characters, ready to be filled in by the caller.
        std::memset(result, 0, length * sizeof(OLECHAR));
    }
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) {
        return nullptr;
    }
    uint32_t length = 0;
    while (text[length]) {
        ++length;
    }
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text) {
        --g_nStrings;
        // The malloc'd block starts at the length prefix, sizeof(uint32_t) bytes before the
        // pointer handed out.
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t));
    }
}

uint32_t SysStringLen(BSTR text) {
    if (!text) {
        return 0;
    }
    uint32_t byteLength;
    std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t),
                sizeof byteLength);
    return byteLength / sizeof(OLECHAR);
}

std::u16string ComUtf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0xFFFD;
        size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            // For C3 A9 the lead leaves 0x03, and the continuation adds 0x29: (3 << 6) | 0x29 =
            // 0xE9.
            cp = lead & 0x1F, extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F, extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07, extra = 3;
        }
        // A stray continuation byte, or a lead of 0xF8 and above, leaves extra at 0 and is
        // invalid.
        bool valid = lead < 0x80 || extra > 0;
        if (i + extra >= utf8.size()) {
            valid = false;  // cut short
        }
        for (size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
            } else {
                cp = (cp << 6) | (next & 0x3F);
            }
        }
        if (valid && extra > 0) {
            static const char32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
            // Rejects overlong forms, values above U+10FFFF and surrogate code points; C0 80
            // decodes to 0, which is below 0x80.
            valid = cp >= smallest[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped and the next bytes are read afresh, so C0 80 gives two
            // U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600, giving the pair D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

std::string ComUtf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        KvAppendUtf8(out, cp);
    }
    return out;
}

BSTR ComAllocBstr(std::string_view utf8) {
    const std::u16string wide = ComUtf8ToUtf16(utf8);
    return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

std::string ComBstrToUtf8(BSTR text) {
    return ComUtf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

int64_t ComLiveTaskBlocks() {
    return g_nTaskBlocks;
}

int64_t ComLiveStrings() {
    return g_nStrings;
}
