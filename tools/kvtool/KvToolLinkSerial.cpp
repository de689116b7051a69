// kvtool link-serial [PORT]: a device serial port on a local pseudo-terminal,
// for a terminal program, until SIGINT or SIGTERM (or the device is lost).
#include <csignal>
#include <ctime>
#include <iostream>

#include "KvDevice.h"
#include "KvToolCommands.h"

int KvToolLinkSerial(const KvToolArgs& args) {
    uint32_t port = KvDevice::PORT_CONSOLE;
    if (!args.m_Args.empty()) {
        const std::string& text = args.m_Args[0];
        if (text != "1" && text != "3") {
            return KvToolFail("The device's serial ports are 1 and 3, not " + text);
        }
        port = static_cast<uint32_t>(text[0] - '0');
    }
    // Block the stop signals before the link's thread starts, so only sigtimedwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    KvDevice device;
    if (!KvToolOpenDevice(args, device, true)) {
        return 1;
    }
    if (device.EnableSystemSerialPort(port, 1, "8N1-9600") != KvCode::OK) {
        return KvToolFail(device);
    }
    std::cout << "Serial port " << port << " of " << args.m_sAddress << " is linked to "
              << device.GetSystemSerialPortName().str() << std::endl;
    const timespec second = {1, 0};
    while (sigtimedwait(&stopSignals, nullptr, &second) < 0) {
        if (!device.IsConnected()) {
            return KvToolFail(device);
        }
    }
    device.DisableSystemSerialPort();
    return device.Disconnect() == KvCode::OK ? 0 : KvToolFail(device);
}
