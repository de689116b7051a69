#pragma once
// What the device model tells the stream sender that sits beside it. The
// device calls these while it holds its own lock: a listener records what
// happened and returns; it never calls back into the device from here.

#include <cstdint>

#include "KvGvspCodec.h"

// The image format and pacing of the frames a camera produces.
struct SimImageFormat {
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nOffsetX = 0;
    uint32_t m_nOffsetY = 0;
    uint32_t m_nPixelFormat = 0;  // GigE Vision pixel format code
    double m_dFrameRate = 0;      // frames per second
    // A line of a packed format starts on a byte.
    size_t LineSize() const { return (size_t{m_nWidth} * ((m_nPixelFormat >> 16) & 0xFF) + 7) / 8; }
    size_t PayloadSize() const { return LineSize() * m_nHeight; }
};

// Stream channel 0 as the host configured it in the bootstrap registers.
struct SimStreamChannel {
    uint32_t m_nDestinationIp = 0;  // host order
    uint16_t m_nPort = 0;           // 0: channel closed
    uint32_t m_nPacketSize = 0;     // whole IP datagram
    bool m_bDoNotFragment = false;
    uint32_t m_nPacketDelay = 0;  // timestamp ticks between packets
    bool m_bExtendedIds = false;  // blocks and packets numbered with extended ids
    bool m_bChunkData = false;    // the camera's chunk data follows every image
};

// AcquisitionMode values of the plain camera.
namespace SimAcquisitionMode {
inline constexpr uint32_t CONTINUOUS = 0;
inline constexpr uint32_t SINGLE_FRAME = 1;
inline constexpr uint32_t MULTI_FRAME = 2;
// Frames go to the camera's memory instead of the stream until stopped.
inline constexpr uint32_t CONTINUOUS_RECORDING = 3;
// The recorded frames, oldest first, until none is left.
inline constexpr uint32_t CONTINUOUS_READOUT = 4;
// The next recorded frame.
inline constexpr uint32_t SINGLE_FRAME_READOUT = 5;
// The next AcquisitionFrameCount recorded frames.
inline constexpr uint32_t MULTI_FRAME_READOUT = 6;
inline constexpr uint32_t LAST = MULTI_FRAME_READOUT;
}  // namespace SimAcquisitionMode

struct SimAcquisition {
    bool m_bAcquiring = false;
    uint32_t m_nMode = SimAcquisitionMode::CONTINUOUS;
    uint32_t m_nFrameCount = 1;  // frames of a multi-frame acquisition
    uint32_t m_nStart = 0;       // the AcquisitionStart this run belongs to
};

class SimStreamListener {
public:
    virtual ~SimStreamListener() = default;
    virtual void OnAcquisitionChanged(bool acquiring) = 0;
    virtual void OnPacketResend(const Gvcp::PacketResendRequest& request) = 0;
    // The host set the fire-test-packet bit of the packet size register.
    virtual void OnTestPacket() = 0;
    // The device took another address (force IP, a restart): its stream
    // leaves from there from now on. Returns the UDP port it leaves from (the
    // old address and port stay when the new address cannot be had).
    virtual uint16_t OnAddressChanged(uint32_t ip) = 0;
};
