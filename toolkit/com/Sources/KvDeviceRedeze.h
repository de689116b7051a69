#pragma once
// What a KvDevice keeps for the ZE Redeze's own protocol: the bytes received
// and not yet taken per serial port, the transmit sequence, the extensions, the
// interrupt channel and the serial link.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "GvcpUdpSocket.h"
#include "KvDevice.h"
#include "KvDeviceExtension.h"

class KvSerialLink;

struct KvDevice::RedezeState {
    struct Port {
        std::deque<uint8_t> m_Received;
        uint32_t m_nTxSequence = 0;
        // Bytes of a receive frame whose acknowledge got no answer, from stream
        // position m_nUnconfirmedAt on: the device may have dropped them or not.
        // The next frame's position tells which (ResolveUnconfirmed).
        std::vector<uint8_t> m_Unconfirmed;
        uint32_t m_nUnconfirmedAt = 0;
    };

    RedezeState();
    ~RedezeState();

    std::mutex m_mSerial;  // the ports' local stores and sequences
    Port m_Ports[4];
    bool m_bOurs = false;   // the connected device carries our marker
    uint32_t m_nMinor = 0;  // its protocol's minor version
    bool m_bSlave = false;

    std::map<uint32_t, std::unique_ptr<KvDeviceExtension>> m_Extensions;

    GvcpUdpSocket m_Interrupts;
    std::thread m_InterruptThread;
    std::atomic<bool> m_bStopInterrupts{false};
    uint32_t m_nKeepAliveMs = 0;  // 0: no keep-alives (FLAG_NO_INTERRUPT_KEEP_ALIVE)
    uint16_t m_nKeepAliveId = 0;

    std::unique_ptr<KvSerialLink> m_pLink;
};
