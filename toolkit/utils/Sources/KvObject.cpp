/*
 * Sends every KvObject allocation (plain, array and nothrow) to malloc and its release to free. A
 * zero size asks for one byte, since malloc(0) may return null.
 */
#include "KvObject.h"

#include <cstdlib>
#include <new>

void* KvObject::operator new(size_t size) {
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void KvObject::operator delete(void* block) noexcept { std::free(block); }

void* KvObject::operator new[](size_t size) { return KvObject::operator new(size); }

void KvObject::operator delete[](void* block) noexcept { KvObject::operator delete(block); }

void* KvObject::operator new(size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

void KvObject::operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
