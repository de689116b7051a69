#include "KovraConsoleText.h"

namespace {

constexpr uint8_t ESC = 27;

}  // namespace

KvString KovraReceiveConsoleText(const KovraByteReceiver& receive) {
    KvString text;
    // One byte, or nothing when the line is silent. A byte that arrived
    // counts whatever the call answered.
    const auto readByte = [&](uint8_t& byte) {
        uint32_t size = 1;
        receive(&byte, size, KOVRA_SILENCE_MS);
        return size == 1;
    };
    for (;;) {
        uint8_t byte = 0;
        if (!readByte(byte)) {
            break;
        }
        if (byte != ESC) {
            text += static_cast<char>(byte);
            continue;
        }
        uint8_t next = 0;
        if (!readByte(next)) {
            text += static_cast<char>(ESC);  // the next read finds the silence again
            continue;
        }
        if (next != '[') {
            text += static_cast<char>(ESC);
            text += static_cast<char>(next);
            continue;
        }
        uint8_t rest[4] = {};
        uint32_t size = 4;
        const KvResult result = receive(rest, size, KOVRA_SILENCE_MS);
        if (result == KvCode::OK && size == 4) {
            continue;  // a whole sequence: dropped
        }
        // A sequence cut short is kept as it came, received bytes included.
        text += static_cast<char>(ESC);
        text += '[';
        text.Append(std::string_view(reinterpret_cast<const char*>(rest), size < 4 ? size : 4));
    }
    return text;
}
