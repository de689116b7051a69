/*
 * Keeps the host's images in one process-wide store guarded by a mutex. IpImgCreate allocates
 * zeroed pixel bytes under an optional memory limit and answers a numeric handle. IpImgOpenData
 * opens an access number on an image, and IpImgLineAddress turns an open access and a row into a
 * pointer into that image's bytes. Handles and access numbers count up from 1, so 0 can answer a
 * failed open. Freeing an image takes its bytes off the used total and closes the accesses still
 * open on it.
 */
#include "IpImage.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

// Rows lie one after another with no padding, so row n starts n times Stride() bytes into m_Data.
struct Image {
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nType = 0;
    bool m_bChanged = false;
    std::vector<uint8_t> m_Data;

    size_t Stride() const {
        return static_cast<size_t>(m_nWidth) * IpImageType::BytesPerPixel(m_nType);
    }
};

struct Store {
    std::mutex m_mLock;
    std::map<int32_t, Image> m_Images;
    std::map<IpImageAccess, int32_t> m_Access;  // open access -> image
    int32_t m_nNextImage = 1;
    IpImageAccess m_nNextAccess = 1;
    // Zero means no limit; otherwise IpImgCreate refuses an image that would take m_nUsed past it.
    size_t m_nLimit = 0;
    size_t m_nUsed = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Sides fit 15 bits, so that the size answer (width | height << 16) stays positive.
constexpr int32_t MAX_SIDE = 32767;

}  // namespace

size_t IpImageType::BytesPerPixel(int32_t type) {
    switch (type) {
        case GRAY8:
            return 1;
        case RGB24:
            return 3;
        case GRAY12:
        case GRAY16:
            return 2;
        case SUM32:
            return 4;
        default:
            return 0;
    }
}

// Maps a bit depth to the image type that holds it: 10 and 12 bits share GRAY12, and any depth not
// listed, 8 included, gets GRAY8.
int32_t IpImageType::ForBitDepth(int32_t bits) {
    switch (bits) {
        case 10:
        case 12:
            return GRAY12;
        case 16:
            return GRAY16;
        case 24:
            return RGB24;
        default:
            return GRAY8;
    }
}

// Answers -1 for bad sizes, an unknown type or non-zero flags, and -2 when the memory limit would
// be passed. For example, a 640 x 480 RGB24 image takes 921600 bytes of the limit.
int32_t IpImgCreate(int32_t width, int32_t height, int32_t type, int32_t flags) {
    const size_t pixel = IpImageType::BytesPerPixel(type);
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE || pixel == 0 ||
        flags != 0) {
        return -1;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * pixel;
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    if (store.m_nLimit != 0 && store.m_nUsed + bytes > store.m_nLimit) {
        return -2;
    }
    Image image;
    image.m_nWidth = width;
    image.m_nHeight = height;
    image.m_nType = type;
    image.m_Data.assign(bytes, 0);
    const int32_t handle = store.m_nNextImage++;
    store.m_Images.emplace(handle, std::move(image));
    store.m_nUsed += bytes;
    return handle;
}

int32_t IpImgFree(int32_t image) {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    const auto found = store.m_Images.find(image);
    if (found == store.m_Images.end()) {
        return -1;
    }
    store.m_nUsed -= found->second.m_Data.size();
    store.m_Images.erase(found);
    // Accesses still open on the freed image are dropped with it, so IpImgLineAddress never looks
    // up a missing image through them.
    std::erase_if(store.m_Access, [image](const auto& entry) { return entry.second == image; });
    return 0;
}

// The flags are ignored, and READ and READ_WRITE give the same kind of access; 0 answers a bad
// mode or an unknown image.
IpImageAccess IpImgOpenData(int32_t image, int32_t mode, int32_t /*flags*/) {
    if (mode != IpImageAccessMode::READ && mode != IpImageAccessMode::READ_WRITE) {
        return 0;
    }
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    if (!store.m_Images.contains(image)) {
        return 0;
    }
    const IpImageAccess access = store.m_nNextAccess++;
    store.m_Access.emplace(access, image);
    return access;
}

int32_t IpImgCloseData(IpImageAccess access) {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    // Answers 0 when the access was open and -1 otherwise, including for a second close.
    return store.m_Access.erase(access) == 1 ? 0 : -1;
}

int32_t IpImgInfo(int32_t image, int32_t code, int32_t value) {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    const auto found = store.m_Images.find(image);
    if (found == store.m_Images.end()) {
        return -1;
    }
    Image& data = found->second;
    switch (code) {
        case IpImageInfo::SIZE:
            // Width sits in the low 16 bits and height above them; a 640 x 480 image answers 480 *
            // 65536 + 640 = 31457920.
            return data.m_nWidth | (data.m_nHeight << 16);
        case IpImageInfo::TYPE:
            return data.m_nType;
        case IpImageInfo::CHANGED:
            // Any value but 1 clears the changed mark.
            data.m_bChanged = value == 1;
            return 0;
        default:
            return -1;
    }
}

// The pointer stays valid only while the image exists, since IpImgFree releases its bytes; the
// lock is no longer held once it is returned.
void* IpImgLineAddress(IpImageAccess access, int32_t line) {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    const auto open = store.m_Access.find(access);
    if (open == store.m_Access.end()) {
        return nullptr;
    }
    Image& image = store.m_Images.at(open->second);
    if (line < 0 || line >= image.m_nHeight) {
        return nullptr;
    }
    return image.m_Data.data() + static_cast<size_t>(line) * image.Stride();
}

bool IpImgDescribe(int32_t image, IpImageDescription& description) {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    const auto found = store.m_Images.find(image);
    if (found == store.m_Images.end()) {
        return false;
    }
    const Image& data = found->second;
    description.m_nWidth = data.m_nWidth;
    description.m_nHeight = data.m_nHeight;
    description.m_nType = data.m_nType;
    description.m_bChanged = data.m_bChanged;
    description.m_pData = data.m_Data.data();
    return true;
}

// Lowering the limit frees nothing; it only refuses later images.
void IpImgSetMemoryLimit(size_t bytes) {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    store.m_nLimit = bytes;
}

size_t IpImgCount() {
    Store& store = TheStore();
    std::lock_guard lock(store.m_mLock);
    return store.m_Images.size();
}
