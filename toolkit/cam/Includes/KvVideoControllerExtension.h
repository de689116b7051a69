#pragma once
// One access to a register of the video controller of a decoder capture
// module (KvCaptureRegisters.h: 0 the decoder register's address, 1 its data,
// 3 the status): set the controller register, the data and the direction,
// then Save performs a write (a read only names its register), and Load
// fetches the register named into the data.

#include <cstdint>

#include "KvErrorInterface.h"

class KvDevice;
class KvGrabber;

class KvVideoControllerExtension : public KvErrorInterface {
public:
    void SetAddress(uint32_t address) { m_nAddress = address; }
    uint32_t GetAddress() const { return m_nAddress; }
    void SetData(uint32_t data) { m_nData = data; }
    uint32_t GetData() const { return m_nData; }
    void SetWrite(bool write) { m_bWrite = write; }
    void SetRead(bool read) { m_bWrite = !read; }
    bool IsWrite() const { return m_bWrite; }

    // The device's error is copied on failure; 28 without a connected grabber.
    KvResult Save(KvGrabber* grabber);
    KvResult Load(KvGrabber* grabber);

private:
    KvResult Device(KvGrabber* grabber, KvDevice*& device);

    uint32_t m_nAddress = 0;
    uint32_t m_nData = 0;
    bool m_bWrite = false;
};
