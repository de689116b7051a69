#pragma once
// The grab family of a camera object, over its grabber's device: images of a
// data channel into a buffer queue, the device's acquisition started and
// stopped through its acquisition registers, and one grabbing thread per
// channel for continuous grabbing.
//
// A channel is idle, or continuous (StartContinuous .. StopContinuous: the
// first grab starts the camera and later grabs only receive), or recording
// (StartRecording .. StopRecording: frames stay in the camera's memory and
// grabs with FLAG_GRAB_RECORDING read them out). A single grab or trigger on
// an idle channel starts a single-frame acquisition each time.
//
// Errors go to the camera's error record. No lock is held across a wait for
// an image.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "KvResultCodes.h"

class KvBufferQueue;
class KvCameraInterface;
class KvDevice;
class KvImageBuffer;
class KvPerfMonitor;
class KvResultEvent;
class KvUserBuffer;
struct DriverSharedMemory;

class KvCameraGrabbing {
public:
    explicit KvCameraGrabbing(KvCameraInterface& camera);
    // Stops every grabbing thread.
    ~KvCameraGrabbing();
    KvCameraGrabbing(const KvCameraGrabbing&) = delete;
    KvCameraGrabbing& operator=(const KvCameraGrabbing&) = delete;

    KvResult Grab(uint32_t channel, KvImageBuffer* buffer, uint32_t flags);
    KvResult Grab(uint32_t channel, KvUserBuffer& buffer, uint32_t flags);
    KvResult StartGrabbing(uint32_t channel, KvImageBuffer* buffer, uint32_t flags);
    KvResult StopGrabbing(uint32_t channel);
    KvResult AbortGrab(uint32_t channel);
    bool IsGrabbing(uint32_t channel) const;
    KvResult StartContinuous(uint32_t channel);
    KvResult StopContinuous(uint32_t channel);
    KvResult Trigger(uint32_t channel);
    KvResult StartRecording(uint32_t channel);
    KvResult StopRecording(uint32_t channel);
    bool IsRecording(uint32_t channel) const;
    KvPerfMonitor& Monitor(uint32_t channel);

private:
    struct Worker;
    struct Channel;

    // The channel's record; null (and 18 recorded) past the camera's data
    // channels.
    Channel* Find(uint32_t channel) const;
    KvDevice* ConnectedDevice() const;
    bool HasControl(KvDevice& device) const;
    // What a grab into a buffer queue needs: a connected device (else the
    // caller's text and code), the channel, and a buffer.
    // Puts a channel of the connected device into or out of continuous mode;
    // null, with the failure's code, without a device or such a channel.
    Channel* SwitchContinuous(uint32_t id, bool continuous, KvResult& result);
    KvResult QueueTarget(uint32_t id, const KvImageBuffer* buffer, const char* notConnected,
                         KvResult notConnectedCode, Channel*& channel);
    KvResult QueueGrab(Channel& channel, KvImageBuffer& buffer, uint32_t flags);
    KvResult RawGrab(Channel& channel, void* data, size_t size, KvResultEvent& event,
                     DriverSharedMemory* info, uint32_t flags);
    KvResult StartDevice(KvDevice& device, uint32_t mode, bool lock);
    // Tells our video-interface device how to lay out deep samples, as the
    // committed pixel type names them; other devices are left alone.
    KvResult SelectSampleLayout(KvDevice& device);
    KvResult StopDevice(KvDevice& device);
    void SetReceiverContinuous(KvDevice& device, uint32_t channel, bool enable);
    void RunWorker(Channel& channel);
    void StopWorker(Channel& channel);
    uint32_t ReceiveFlags() const;

    KvCameraInterface& m_Camera;
    mutable std::mutex m_mChannels;
    mutable std::vector<std::unique_ptr<Channel>> m_Channels;
};
