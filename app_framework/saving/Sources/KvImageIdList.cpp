// The image-id list of a saving run.

#include "KvImageIdList.h"

#include <cerrno>
#include <cstring>

KvResult KvImageIdList::Open(const std::string& path) {
    // Any list already open is closed first, so calling Open twice leaves only the new file. The
    // "w" mode empties a file that exists at the path.
    Close();
    m_pFile.reset(std::fopen(path.c_str(), "w"));
    if (!m_pFile) {
        return KvCode::CANNOT_CREATE;
    }
    m_sPath = path;
    return KvCode::OK;
}

KvResult KvImageIdList::Add(uint32_t imageID, std::string& error) {
    if (!m_pFile) {
        error = "The image id list is not open";
        return KvCode::WRONG_STATE;
    }
    // Each id is written as eight zero-padded decimal digits on its own line, so 42 becomes
    // "00000042". The flush hands each line to the system as soon as Add returns, not when the
    // list is closed.
    if (std::fprintf(m_pFile.get(), "%08lu\n", static_cast<unsigned long>(imageID)) < 0 ||
        std::fflush(m_pFile.get()) != 0) {
        error = "Cannot write the image id list \"" + m_sPath + "\": " + std::strerror(errno);
        return KvCode::CANNOT_OPEN;
    }
    return KvCode::OK;
}

void KvImageIdList::Close() {
    m_pFile.reset();
}
