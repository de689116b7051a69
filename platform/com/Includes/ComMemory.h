#pragma once
// Memory that crosses between a host and its plug-ins. Who frees what:
// - task memory (CoTaskMemAlloc) is freed with CoTaskMemFree by the side the
//   interface names, usually the caller that received it;
// - a BSTR returned through an out parameter belongs to the receiver, which
//   frees it with SysFreeString; one passed in stays the caller's.
// Both allocators count the blocks they have handed out and not yet taken
// back, so a test can see a side that forgets its part.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ComBase.h"

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);  // null is ignored

// A length-prefixed UTF-16 string. Null is a valid, empty BSTR.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);  // null text: zero-filled
void SysFreeString(BSTR text);                                 // null is ignored
uint32_t SysStringLen(BSTR text);                              // 0 for null

// UTF-8 on our side, UTF-16 on the wire. Invalid UTF-8 bytes become U+FFFD.
BSTR ComAllocBstr(std::string_view utf8);
std::string ComBstrToUtf8(BSTR text);
std::u16string ComUtf8ToUtf16(std::string_view utf8);
std::string ComUtf16ToUtf8(std::u16string_view text);

// Blocks handed out and not yet freed, for leak checks.
int64_t ComLiveTaskBlocks();
int64_t ComLiveStrings();
