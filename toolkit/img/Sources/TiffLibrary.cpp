/*
 * Opens libtiff once, through a function-local static KvLazyLibrary, and looks up each function
 * that KV_TIFF_FUNCTIONS lists into a TiffLibrary.
 */
#include "TiffLibrary.h"

#include "KvLazyLibrary.h"

const TiffLibrary* LoadTiffLibrary(std::string& problem) {
    // The soname of the libtiff whose header we were built against.
    static const KvLazyLibrary<TiffLibrary> loaded(
        "libtiff.so.6", "TIFF files cannot be read or written on this machine: ",
        [](void* handle, TiffLibrary& library) -> const char* {
// A failed lookup returns that function's name, which stops the search at the first missing
// function; returning nullptr means every lookup succeeded.
#define KV_TIFF_FIND(name)                              \
    if (!KvFindFunction(handle, #name, library.name)) { \
        return #name;                                   \
    }
            KV_TIFF_FUNCTIONS(KV_TIFF_FIND)
#undef KV_TIFF_FIND
            return nullptr;
        });
    return loaded.Get(problem);
}
