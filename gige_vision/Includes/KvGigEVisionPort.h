#pragma once
// The register port through which a device's GenICam node map reaches the
// camera: GenApi's reads and writes become the toolkit device's register and
// memory operations. 4-byte accesses are registers (values cross in network
// byte order, as device memory holds them); longer ones are memory blocks.
//
// The transport registers the toolkit device manages itself (control
// privilege, message channel, stream channel ports and destinations) are
// never written from here: such writes succeed without touching the camera.
//
// Failures raise GenICam::RuntimeException, since the port interface has no
// result. One thread at a time: the node map's.

#include <memory>

#include "GenApi/GenApi.h"

class KvDevice;
struct KvGigEVisionPortImpl;

class KvGigEVisionPort : public GenApi::IPort {
public:
    // Access-flag word of the access that starts a continuous acquisition.
    static constexpr uint32_t FLAG_CONTINUOUS_START = 0x40000000;

    explicit KvGigEVisionPort(KvDevice& device);
    ~KvGigEVisionPort() override;

    GenApi::EAccessMode GetAccessMode() const override;
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;

    // Marks the next access (read or write) as the start of a continuous
    // acquisition; every access takes the mark away again.
    void SetContinuousStart(bool continuous);

    // Whether GenApi may write there (false for the transport registers).
    static bool IsWritable(int64_t address);

private:
    uint32_t TakeFlags();
    std::unique_ptr<KvGigEVisionPortImpl> m_pImpl;
};
