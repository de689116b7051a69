#pragma once
// Puts a camera's frames on stream channel 0 of a simulated device: GVSP
// leader, payload packets and trailer to the host and port the channel
// registers name, paced by the camera's frame rate and the channel's packet
// delay, with resends of lost packets from a history of recent frames.
//
// It runs beside the device model: the device tells it when acquisition
// starts and stops and when a host asks for a resend or a test packet
// (SimStreamListener); it reads the channel registers at every frame, so a
// host may move the channel between frames. When the device takes another
// address, the stream leaves from there with a new port, which the device
// reports before it answers anyone. Frames come from an image source.
//
// A share of first transmissions can be dropped on purpose, so hosts can test
// their recovery against it, and a share of resent packets too, so that some
// frames stay incomplete however often the host asks again.
//
// The recording modes keep frames in the camera's memory (SimRecording)
// instead of sending them; the readout modes send them later as new blocks
// that carry the frames' own pixels and capture timestamps.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimImageSource.h"
#include "SimRecording.h"

class SimGigEDevice;

struct SimGvspSenderOptions {
    double m_dDropPercent = 0;        // first transmissions, 0 to 100
    double m_dResendDropPercent = 0;  // resent packets, 0 to 100
    uint32_t m_nDropSeed = 1;
    size_t m_nHistoryFrames = 8;  // frames kept for resends
    // The line rate the stream may use, in megabits per second (0: as fast
    // as the host takes it). A camera cannot send faster than its link; a
    // burst at memory speed would overflow any receiver at once.
    uint32_t m_nLinkMbps = 1000;
    // The number of the first frame, and so its block id: a device that has
    // been running long (block ids past 16 bits).
    uint64_t m_nFirstFrame = 1;
};

class SimGvspSender : public SimStreamListener {
public:
    struct Counters {
        uint64_t m_nFrames = 0;
        uint64_t m_nPackets = 0;
        uint64_t m_nDropped = 0;
        uint64_t m_nResent = 0;
        uint64_t m_nResendsDropped = 0;
        uint64_t m_nTestPackets = 0;
    };

    SimGvspSender(SimGigEDevice& device, SimImageSource& source, SimGvspSenderOptions options = {});
    ~SimGvspSender() override;
    SimGvspSender(const SimGvspSender&) = delete;
    SimGvspSender& operator=(const SimGvspSender&) = delete;

    // Binds a socket to the device's address (system-chosen port, reported in
    // the device's source port register), joins the device and starts the
    // sending thread; false with a reason otherwise.
    bool Start(const std::string& address, std::string& error);
    // Leaves the device and stops the thread; safe to call twice.
    void Stop();
    Counters GetCounters() const;

    void OnAcquisitionChanged(bool acquiring) override;
    void OnPacketResend(const Gvcp::PacketResendRequest& request) override;
    void OnTestPacket() override;
    uint16_t OnAddressChanged(uint32_t ip) override;

private:
    struct Frame;
    struct Outgoing;

    // The channel registers, read at every frame, after taking the socket of
    // an address the device moved to.
    SimStreamChannel Channel();
    void Run();
    // One frame period of an acquisition in the given mode; true when the
    // acquisition has ended by itself.
    bool FrameDue(const SimAcquisition& acquisition, const SimStreamChannel& channel,
                  uint64_t& sent);
    // False when the source had no frame to send.
    bool SendFrame(const SimStreamChannel& channel);
    void RecordFrame();
    bool SendRecordedFrame(const SimStreamChannel& channel);
    void Transmit(Frame& frame, const SimStreamChannel& channel);
    // Resends and test packets asked for since the last call.
    void ServiceRequests();
    void Resend(const Gvcp::PacketResendRequest& request, const SimStreamChannel& channel);
    // Header of packet packetId of the frame into header; the data it
    // carries (empty for leader and trailer).
    std::span<const uint8_t> BuildPacket(const Frame& frame, uint32_t packetId, uint16_t status,
                                         std::span<uint8_t> header, size_t& headerSize) const;
    void Flush(std::vector<Outgoing>& batch, const SimStreamChannel& channel);
    void ApplyFragmentation(bool doNotFragment);
    // Draws whether the next packet is lost, threshold out of 2^32.
    bool DropThisPacket(uint32_t threshold);

    SimGigEDevice& m_Device;
    SimImageSource& m_Source;
    SimGvspSenderOptions m_Options;
    int m_nSocket = -1;
    int m_nFragmentationSetting = -1;
    std::thread m_Thread;

    mutable std::mutex m_mRequests;
    std::condition_variable m_cvRequests;
    bool m_bStop = false;
    bool m_bAcquiring = false;
    uint64_t m_nAcquisitionGeneration = 0;
    std::vector<Gvcp::PacketResendRequest> m_Resends;
    uint32_t m_nTestPackets = 0;
    int m_nMovedSocket = -1;     // bound on the device's new address, not yet taken
    uint16_t m_nSourcePort = 0;  // where the stream leaves from (or will, once moved)
    std::atomic<bool> m_bRequestsWaiting{false};

    // Owned by the sending thread.
    std::vector<Frame> m_History;
    SimRecording m_Recording;
    uint64_t m_nFrameId = 0;
    uint32_t m_nRandom = 1;
    uint32_t m_nDropThreshold = 0;  // of 2^32
    uint32_t m_nResendDropThreshold = 0;

    mutable std::mutex m_mCounters;
    Counters m_Counters;
};
