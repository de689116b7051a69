#pragma once
// A grabber that joins two devices into one engine: a Camera Link camera in
// medium configuration sends its taps over two cables, each captured by its own
// network device. The first device is reached through the configuration's
// current entry, the second through the entry after it (the connection page
// fills the two entries in that order). The first device carries the camera's
// serial console and is the one GetDevice() answers.

#include <memory>

#include "KvGrabber.h"

class KvGrabberMedium : public KvGrabber {
public:
    KvGrabberMedium();
    ~KvGrabberMedium() override;

    // Connects both devices, or neither: when the second fails, the first is
    // disconnected again. 28 when the current entry has no entry after it.
    KvResult Connect(const KvConfig& config, uint32_t flags = 0) override;
    KvResult Disconnect() override;
    bool IsConnected() const override;

    uint32_t GetDeviceCount() const override { return 2; }
    KvDevice* GetDevice(uint32_t index) override;
    using KvGrabber::GetDevice;

private:
    std::unique_ptr<KvDevice> m_pSecond;
};
