/*
 * Bridges a device serial port to a pseudo-terminal. Open creates the master side, puts the slave
 * in raw mode and starts Carry on its own thread. Carry moves bytes both ways until the destructor
 * raises m_bStop. The thread alone touches the master descriptor while it runs.
 */
#include "KvSerialLink.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "KvDevice.h"

KvSerialLink::~KvSerialLink() {
    // The thread is stopped and joined before the descriptors close, so Carry never reads or
    // writes a closed master.
    m_bStop = true;
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    for (int fd : {m_nSlave, m_nMaster}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

KvResult KvSerialLink::Open() {
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[128] = {};
    if (m_nMaster < 0 || grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0 ||
        ptsname_r(m_nMaster, path, sizeof path) != 0) {
        return KV_ERROR(std::string("Cannot create a pseudo-terminal: ") + std::strerror(errno),
                        KvCode::CANNOT_OPEN);
    }
    // This slave descriptor stays open for the link's lifetime, so the pseudo-terminal survives a
    // terminal program closing its own descriptor.
    m_nSlave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (m_nSlave < 0 || tcgetattr(m_nSlave, &raw) != 0) {
        return KV_ERROR(std::string("Cannot open ") + path + ": " + std::strerror(errno),
                        KvCode::CANNOT_OPEN);
    }
    // Bytes pass as they are, both ways, until a terminal program sets its own mode.
    cfmakeraw(&raw);
    tcsetattr(m_nSlave, TCSANOW, &raw);
    m_sPath = KvString(path);
    m_Thread = std::thread(&KvSerialLink::Carry, this);
    return KvCode::OK;
}

void KvSerialLink::Carry() {
    uint8_t buffer[256];
    while (!m_bStop) {
        // Each round waits at most 5 ms for terminal input, then polls the device, so neither
        // direction starves the other.
        pollfd fd = {m_nMaster, POLLIN, 0};
        if (poll(&fd, 1, 5) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = read(m_nMaster, buffer, sizeof buffer);
            if (n > 0) {
                m_Device.SendCommand(m_nPort, buffer, static_cast<uint32_t>(n), 0);
            }
        }
        uint32_t got = 0;
        m_Device.Receive(m_nPort, buffer, sizeof buffer, 5, got);
        // write may take only part of the bytes; the loop resumes at the offset already written.
        for (uint32_t done = 0; done < got;) {
            const ssize_t n = write(m_nMaster, buffer + done, got - done);
            if (n <= 0) {
                break;  // nobody reads and the terminal's buffer is full: drop
            }
            done += static_cast<uint32_t>(n);
        }
    }
}
