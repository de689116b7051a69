/*
 * Implements the host services the header declares. An image is made either over fresh pixel
 * memory, which is marked as the host's so that HReleaseImage frees it, or over the caller's
 * memory, which is never freed or copied. Value-list memory from HXAlloc is kept by the
 * HProcContext passed in and lasts as long as that context. One mutex guards the two shared
 * values: the clear-new-images setting, which HAccessGlVar writes and HNewImage reads, and the
 * last error that HProcessErr records until HTakeReportedError takes it. Call tracing only prints.
 */
#include "HHostServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

#include "HHostProgram.h"

HRunTimeOptions HROInfo;

namespace {

// Held for every read or write of the two values below, so a read never sees a write half done.
std::mutex g_mLock;
// Only ever 1 or 0, because HAccessGlVar reduces any written real to one of them. It starts at 1,
// the host's default, so new images are zeroed until a script switches this off.
int32_t g_nClearNewImages = 1;
// Holds only the most recent report: a second HProcessErr before HTakeReportedError overwrites the
// first.
HReportedError g_Reported;

bool IsPositive(int32_t width, int32_t height) {
    return width > 0 && height > 0;
}

}  // namespace

// The byte count also serves as the test for a known kind. HNewImage, HNewImagePtr and
// HostSaveImages refuse any kind that yields 0 here.
int32_t HImageSampleSize(int32_t kind) {
    switch (kind) {
        case HIMAGE_BYTE:
            return 1;
        case HIMAGE_UINT2:
            return 2;
        case HIMAGE_INT4:
            return 4;
        default:
            return 0;
    }
}

HError HNewImage(HProc proc, Himage* image, int32_t kind, int32_t width, int32_t height) {
    const int32_t sample = HImageSampleSize(kind);
    if (!proc || !image || sample == 0 || !IsPositive(width, height)) {
        return H_ERR_HOST_ARGUMENTS;
    }
    // Computed in size_t so that the product does not wrap in 32-bit arithmetic. For example, 640
    // x 480 uint2 pixels give 640 * 480 * 2 = 614400 bytes.
    const size_t bytes = size_t(width) * size_t(height) * size_t(sample);
    // The nothrow form turns a shortage of memory into H_ERR_HOST_MEMORY instead of an exception.
    unsigned char* pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels) {
        return H_ERR_HOST_MEMORY;
    }
    bool clear = true;
    {
        // The setting is copied under the lock and the memset runs after the lock is released, so
        // a large clear does not hold up other users of the lock. A change made meanwhile takes
        // effect from the next image.
        std::lock_guard lock(g_mLock);
        clear = g_nClearNewImages != 0;
    }
    if (clear) {
        std::memset(pixels, 0, bytes);
    }
    *image = Himage{kind, width, height, pixels, true, 0};
    return H_OK;
}

HError HNewImagePtr(HProc proc, Himage* image, int32_t kind, int32_t width, int32_t height,
                    void* data) {
    if (!proc || !image || !data || HImageSampleSize(kind) == 0 || !IsPositive(width, height)) {
        return H_ERR_HOST_ARGUMENTS;
    }
    *image = Himage{kind, width, height, data, false, 0};
    return H_OK;
}

void HReleaseImage(Himage& image) {
    if (image.m_bOwned) {
        delete[] static_cast<unsigned char*>(image.m_pData);
    }
    image = Himage{};
}

// A request of 0 bytes still allocates 1 byte, so the caller always gets a non-null pointer. The
// block belongs to proc->m_Allocations and is freed with that context, never by the caller.
HError HXAlloc(HProc proc, size_t size, void** memory) {
    if (!proc || !memory) {
        return H_ERR_HOST_ARGUMENTS;
    }
    auto block =
        std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size ? size : 1]);
    if (!block) {
        return H_ERR_HOST_MEMORY;
    }
    *memory = block.get();
    proc->m_Allocations.push_back(std::move(block));
    return H_OK;
}

// proc is not checked here because HXAlloc refuses a null one. The list has sixteen entries: the
// name, then the fifteen open_framegrabber values in argument order.
HError HFgGetDefaults(HProc proc, const FGClass* c, Hcpar** values, int32_t* count) {
    if (!c || !values || !count) {
        return H_ERR_HOST_ARGUMENTS;
    }
    constexpr int32_t COUNT = 16;
    void* memory = nullptr;
    if (const HError error = HXAlloc(proc, COUNT * sizeof(Hcpar), &memory); error != H_OK) {
        return error;
    }
    // Constructs the Hcpar objects in the raw block, so that the copy below assigns to live
    // objects.
    Hcpar* list = new (memory) Hcpar[COUNT];
    auto integer = [](int64_t value) { return Hcpar{HCPAR_INT, value, 0.0, nullptr}; };
    // Text entries point into the class record and are not copied, so the list reads correctly
    // only while that record lives.
    auto text = [](const char* value) { return Hcpar{HCPAR_TEXT, 0, 0.0, value}; };
    const Hcpar all[COUNT] = {text(c->m_sName),
                              integer(c->m_Defaults.m_nHorizontalResolution),
                              integer(c->m_Defaults.m_nVerticalResolution),
                              integer(c->m_Defaults.m_nImageWidth),
                              integer(c->m_Defaults.m_nImageHeight),
                              integer(c->m_Defaults.m_nStartRow),
                              integer(c->m_Defaults.m_nStartColumn),
                              integer(c->m_Defaults.m_nField),
                              integer(c->m_Defaults.m_nBitsPerChannel),
                              text(c->m_Defaults.m_sColorSpace),
                              Hcpar{HCPAR_REAL, 0, c->m_Defaults.m_dGeneric, nullptr},
                              integer(c->m_Defaults.m_nExternalTrigger),
                              text(c->m_Defaults.m_sCameraType),
                              text(c->m_Defaults.m_sDevice),
                              integer(c->m_Defaults.m_nPort),
                              integer(c->m_Defaults.m_nLineIn)};
    std::copy(std::begin(all), std::end(all), list);
    *values = list;
    *count = COUNT;
    return H_OK;
}

// Only HGV_CLEAR_NEW_IMAGES is known, and the text, key and index arguments are ignored. A read
// needs a non-null value. A write reduces the real to 1 or 0, so 0.5 stores 1 and 0.0 stores 0.
// Any other mode, or a read with nowhere to put the value, gives H_ERR_HOST_ARGUMENTS.
HError HAccessGlVar(HProc proc, int32_t variable, int32_t mode, int32_t* value, double newValue,
                    const char*, Hkey, int32_t) {
    if (!proc || variable != HGV_CLEAR_NEW_IMAGES) {
        return H_ERR_HOST_ARGUMENTS;
    }
    std::lock_guard lock(g_mLock);
    if (mode == GV_READ_INFO && value) {
        *value = g_nClearNewImages;
        return H_OK;
    }
    if (mode == GV_WRITE_INFO) {
        g_nClearNewImages = newValue != 0.0 ? 1 : 0;
        return H_OK;
    }
    return H_ERR_HOST_ARGUMENTS;
}

// Always answers H_OK, so every caller returns its own error. A null call name or source is stored
// as an empty string.
HError HProcessErr(const char* call, HError error, int32_t line, const char* source) {
    std::lock_guard lock(g_mLock);
    g_Reported = HReportedError{call ? call : "", error, line, source ? source : ""};
    return H_OK;
}

HReportedError HTakeReportedError() {
    std::lock_guard lock(g_mLock);
    // Moving the record out and then resetting it leaves an empty record, so the same error cannot
    // be taken twice.
    HReportedError reported = std::move(g_Reported);
    g_Reported = HReportedError{};
    return reported;
}

void IOSpyProcCall(const char* call, int32_t line, const char* source) {
    std::printf("trace: %s (%s:%d)\n", call ? call : "", source ? source : "", line);
    // Flushed at once so that each trace line is written out before the call it announces runs.
    std::fflush(stdout);
}
