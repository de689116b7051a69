// Feeds arbitrary reads and writes to the ZE Redeze's serial ports and I/O
// blocks, with time passing between them, the way a host's memory accesses
// reach them once it holds the control privilege.
#include <cstdlib>
#include <vector>

#include "KvDeviceRegisters.h"
#include "SimIoBlocks.h"
#include "SimRedezeDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int64_t now = 0;
    static SimKovraPeer camera(*FindKovraModel("VKR-Q2"), KovraCameraOptions{});
    static SimSerialPorts ports([] { return now; }, &camera, nullptr);
    static SimIoBlocks io;
    // Each access: kind, offset (2 bytes), length in words, then the data.
    while (size >= 4) {
        const bool serial = data[0] & 1, write = data[0] & 2;
        now += int64_t{data[0] >> 2} * 1000000;
        SimRegisterBlock& block = serial ? static_cast<SimRegisterBlock&>(ports) : io;
        const uint32_t offset = ((uint32_t{data[1]} << 8 | data[2]) * 4) % block.Size();
        const size_t length = std::min<size_t>(size_t{data[3]} * 4, block.Size() - offset);
        data += 4;
        size -= 4;
        if (write) {
            const size_t take = std::min(length, size) / 4 * 4;
            block.Write(offset, std::span(data, take));
            data += take;
            size -= take;
        } else {
            std::vector<uint8_t> out(length);
            block.Read(offset, out);
        }
    }
    return 0;
}
