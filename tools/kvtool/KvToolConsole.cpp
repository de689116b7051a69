// kvtool console [LINE]: the camera's console on serial port 1 of the device.
#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "KvDevice.h"
#include "KvToolCommands.h"

namespace {

// Long enough for the slowest command's work between its echo and its answer.
constexpr uint32_t SILENCE_MS = 500;
constexpr uint32_t FIRST_BYTE_MS = 1000;

// Prints what arrives until the line has been silent for silenceMs.
void PrintUntilSilent(KvDevice& device, uint32_t firstMs, uint32_t silenceMs) {
    uint32_t wait = firstMs;
    for (;;) {
        char buffer[256];
        uint32_t size = sizeof buffer;
        if (device.ReceiveAnswer(KvDevice::PORT_CONSOLE, buffer, &size, wait) != KvCode::OK) {
            return;
        }
        std::cout.write(buffer, size).flush();
        wait = silenceMs;
    }
}

bool SendLine(KvDevice& device, const std::string& line) {
    const std::string bytes = line + "\r";
    return device.SendCommand(KvDevice::PORT_CONSOLE, bytes.data(),
                              static_cast<uint32_t>(bytes.size())) == KvCode::OK;
}

}  // namespace

int KvToolConsole(const KvToolArgs& args) {
    KvDevice device;
    if (!KvToolOpenDevice(args, device, true)) {
        return 1;
    }
    if (device.SetPortConfig(KvDevice::PORT_CONSOLE, "8N1-9600") != KvCode::OK ||
        device.ResetAnswerQueue(KvDevice::PORT_CONSOLE) != KvCode::OK) {
        return KvToolFail(device);
    }
    if (!args.m_Args.empty()) {
        std::string line;
        for (const std::string& word : args.m_Args) {
            line += (line.empty() ? "" : " ") + word;
        }
        if (!SendLine(device, line)) {
            return KvToolFail(device);
        }
        PrintUntilSilent(device, FIRST_BYTE_MS, SILENCE_MS);
        std::cout << "\n";
        return device.Disconnect() == KvCode::OK ? 0 : KvToolFail(device);
    }
    // Interactive: one thread prints whatever the camera sends (warnings too),
    // this one sends each line typed.
    std::atomic<bool> stop{false};
    std::thread printer([&] {
        while (!stop) {
            char buffer[256];
            uint32_t size = sizeof buffer;
            if (device.ReceiveAnswer(KvDevice::PORT_CONSOLE, buffer, &size, 50) == KvCode::OK) {
                std::cout.write(buffer, size).flush();
            }
        }
    });
    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!SendLine(device, line)) {
            status = KvToolFail(device);
            break;
        }
    }
    stop = true;
    printer.join();
    if (status == 0) {
        PrintUntilSilent(device, SILENCE_MS, SILENCE_MS);  // the answer to the last line
        std::cout << "\n";
    }
    return status;
}
