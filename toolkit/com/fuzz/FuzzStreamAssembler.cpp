// Drives the stream assembler the way its channel does, with everything that
// arrives chosen by the input: receives of any size are armed, datagrams of
// any content and length come in batches (some from foreign senders), and
// time passes so that resends are asked for and images give up. Each receive
// buffer is a heap block of its exact size, so a packet placed one byte past
// it is caught; and once the stream is aborted every receive must have been
// answered, since a caller waiting on an event nobody signals hangs for good.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KvFuzzInput.h"
#include "KvStreamAssembler.h"

namespace {

struct Receive {
    explicit Receive(size_t size) : m_pBuffer(new uint8_t[size]), m_nSize(size) {}
    std::unique_ptr<uint8_t[]> m_pBuffer;
    size_t m_nSize;
    KvResultEvent m_Event{true, false};
    DriverSharedMemory m_Info;
    uint32_t m_nCount = 0;
};

constexpr size_t MAX_DATAGRAM = 9000;

// One batch: each datagram's header (8 bytes, 20 with extended ids) to its
// header place, the rest to the predicted slot and then the spill area, as
// the kernel scatters it.
void DeliverBatch(KvStreamAssembler& assembler, KvFuzzInput& in,
                  KvStreamAssembler::Clock::time_point now) {
    const size_t count = in.Byte() % 8 + 1;
    const size_t headerSize = assembler.HeaderSize();
    std::vector<uint8_t> headers(count * headerSize);
    std::vector<std::vector<uint8_t>> spills(count, std::vector<uint8_t>(MAX_DATAGRAM));
    std::vector<KvStreamAssembler::Datagram> datagrams;
    std::vector<KvStreamAssembler::Datagram> foreign;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t kind = in.Byte();
        const auto packet = in.Bytes(in.Word16() % (MAX_DATAGRAM + 1));
        const std::span<uint8_t> slot = assembler.PredictSlot(i);
        const size_t header = std::min(headerSize, packet.size());
        std::copy_n(packet.begin(), header, headers.begin() + headerSize * i);
        const auto data = packet.subspan(header);
        const size_t inSlot = std::min(data.size(), slot.size());
        std::copy_n(data.begin(), inSlot, slot.begin());
        std::copy(data.begin() + inSlot, data.end(), spills[i].begin());
        const KvStreamAssembler::Datagram datagram{&headers[headerSize * i], packet.size(), slot,
                                                   spills[i]};
        (kind & 0x80 ? foreign : datagrams).push_back(datagram);
    }
    for (const auto& datagram : foreign) {
        assembler.OnForeign(datagram);
    }
    assembler.OnBatch(datagrams, now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KvFuzzInput in(data, size);
    KvStreamAssembler assembler(0, [](const Gvcp::PacketResendRequest&) {});
    // From the smallest packet that carries data to a jumbo frame.
    assembler.SetPacketSize(37 + in.Word16() % (MAX_DATAGRAM - 36));
    const uint8_t mode = in.Byte();
    assembler.SetContinuous(mode & 1);
    assembler.SetExtendedIds(mode & 2);
    assembler.SetMaxPending(in.Byte() % 8);
    auto now = KvStreamAssembler::Clock::time_point{};
    std::vector<std::unique_ptr<Receive>> receives;
    while (!in.Empty()) {
        switch (in.Byte() % 6) {
            case 0: {
                auto receive = std::make_unique<Receive>(in.Word16() % 4096 + 1);
                KvReceiveRequest request;
                request.m_pBuffer = receive->m_pBuffer.get();
                request.m_nSize = receive->m_nSize;
                request.m_pEvent = &receive->m_Event;
                request.m_pInfo = &receive->m_Info;
                request.m_pCount = &receive->m_nCount;
                const uint8_t flags = in.Byte();
                request.m_nFlags = flags & (KvStreamAssembler::FLAG_PASS_BAD_IMAGES |
                                            KvStreamAssembler::FLAG_IGNORE_MISSING_PACKETS);
                request.m_bResend = flags & 1;
                if (assembler.Arm(request) == KvCode::OK) {
                    receives.push_back(std::move(receive));
                }
                break;
            }
            case 1:
            case 2:
                DeliverBatch(assembler, in, now);
                break;
            case 3:
                now += std::chrono::milliseconds(in.Word16());
                assembler.OnTimer(now);
                break;
            case 4:
                assembler.Flush();
                break;
            case 5:
                assembler.NewRun();
                break;
        }
    }
    assembler.Abort();
    for (const auto& receive : receives) {
        if (!receive->m_Event.IsSignaled()) {
            std::abort();
        }
        if (receive->m_nCount > receive->m_nSize) {
            std::abort();
        }
    }
    return 0;
}
