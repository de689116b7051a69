#pragma once
// The link of a device serial port to a local one: a pseudo-terminal whose
// slave side a terminal program opens (picocom, screen, ...). A thread carries
// what the program writes to the device port and what the port receives back.
// The link keeps a slave descriptor of its own open, so a terminal program can
// close and reopen the path without the link losing its pseudo-terminal.

#include <atomic>
#include <thread>

#include "KvErrorInterface.h"
#include "KvString.h"

class KvDevice;

class KvSerialLink : public KvErrorInterface {
public:
    KvSerialLink(KvDevice& device, uint32_t port) : m_Device(device), m_nPort(port) {}
    ~KvSerialLink() override;
    KvSerialLink(const KvSerialLink&) = delete;
    KvSerialLink& operator=(const KvSerialLink&) = delete;

    // Creates the pseudo-terminal and starts carrying bytes.
    KvResult Open();
    // The slave path, "/dev/pts/N".
    KvString Path() const { return m_sPath; }

private:
    void Carry();

    KvDevice& m_Device;
    uint32_t m_nPort;
    int m_nMaster = -1;
    int m_nSlave = -1;
    KvString m_sPath;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};
