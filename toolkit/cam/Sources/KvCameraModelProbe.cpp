#include "KvCameraModelProbe.h"

#include "KvDevice.h"

namespace {

constexpr std::string_view MARKER = "VKR-";
constexpr size_t NAME_SPAN = 11;
constexpr size_t MAX_REPLY = 100;
// At 9600 baud a byte takes about 1 ms and the camera works a little between
// the echo and the answer, so the reply is read until the line falls silent.
// Reading only what happens to be queued 10 ms after the request would catch
// the echo at best and never the name.
constexpr uint32_t FIRST_BYTE_MS = 1000;
constexpr uint32_t SILENCE_MS = 100;

bool Cuts(char c) {
    return c == 'G' || c == 'V' || c == 'g' || c == 'v';
}

}  // namespace

std::string KvCutCameraModelName(std::string_view answer) {
    const size_t at = answer.find(MARKER);
    if (at == std::string_view::npos) {
        return {};
    }
    std::string name(answer.substr(at, NAME_SPAN));
    for (size_t i = name.size() - 1; i >= 1; --i) {
        if (!Cuts(name[i])) {
            continue;
        }
        name.resize(i);
        while (name.size() > 1 && name.back() == '-') {
            name.pop_back();
        }
        break;
    }
    return name;
}

KvResult KvAskCameraModel(KvDevice& device, std::string& answer) {
    return KvAskConsole(device, "gmn", answer);
}

KvResult KvAskConsole(KvDevice& device, std::string_view command, std::string& answer) {
    answer.clear();
    std::string request(command);
    request += '\r';
    request += '\0';
    KvResult result = device.SetPortConfig(KvDevice::PORT_CONSOLE, "8N1-9600");
    if (result == KvCode::OK) {
        result = device.ResetAnswerQueue(KvDevice::PORT_CONSOLE);
    }
    if (result == KvCode::OK) {
        result = device.SendCommand(KvDevice::PORT_CONSOLE, request.data(),
                                    static_cast<uint32_t>(request.size()));
    }
    if (result != KvCode::OK) {
        return result;
    }
    // One byte at a time: a longer read would wait for all its bytes.
    uint32_t wait = FIRST_BYTE_MS;
    while (answer.size() < MAX_REPLY) {
        char byte = 0;
        uint32_t size = 1;
        if (device.ReceiveAnswer(KvDevice::PORT_CONSOLE, &byte, &size, wait) != KvCode::OK ||
            size != 1) {
            break;
        }
        if (byte != '\0') {
            answer += byte;
        }
        wait = SILENCE_MS;
    }
    return KvCode::OK;
}
