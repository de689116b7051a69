/*
 * Maps each kvtool command name to its handler, together with the smallest and largest number of
 * arguments the command takes. Also holds the handlers for device discovery, identity, registers,
 * memory and the GenICam file. FindKvToolCommand looks a name up in that table. The imaging
 * commands (gev, grab, camera, xml-check, cameras) all go to RunImaging, which loads the imaging
 * module from the folder of libKvComLib.so and passes it the same arguments. Each handler answers
 * the exit status: 0 on success, or 1 after a report on standard error.
 */
#include "KvToolCommands.h"

#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "GvcpClient.h"
#include "KvConfig.h"
#include "KvDevice.h"
#include "KvDeviceFinder.h"
#include "KvGvcp.h"
#include "KvToolImaging.h"

namespace {

// Short local names for KvToolFail; the second reports the source's info string.
int Fail(const std::string& text) {
    return KvToolFail(text);
}
int Fail(const KvErrorInterface& source) {
    return Fail(source.GetInfoString().str());
}

// control true asks for the control privilege; the read commands pass false and connect as a
// monitor.
bool Open(const KvToolArgs& args, KvDevice& device, bool control) {
    return KvToolOpenDevice(args, device, control);
}

// Asks the given address, if any, and broadcasts only when at least one --broadcast interface was
// given.
int Discover(const KvToolArgs& args) {
    KvFindOptions options;
    if (!args.m_sAddress.empty())
        options.m_Addresses.push_back(KvString(args.m_sAddress));
    options.m_bBroadcast = !args.m_Interfaces.empty();
    for (const auto& i : args.m_Interfaces)
        options.m_Interfaces.push_back(KvString(i));
    KvDeviceFinder finder;
    std::vector<KvDeviceRecord> found;
    if (finder.Find(options, found) != KvCode::OK)
        return Fail(finder);
    // A search that succeeds but gets no answer still fails, so the exit status tells whether any
    // device was seen.
    if (found.empty())
        return Fail("No device answered");
    // int() prints the id bytes as numbers rather than as characters, e.g. "id 3.1".
    for (const KvDeviceRecord& r : found) {
        std::cout << r.m_sIp.str() << " " << r.m_sMac.str() << " " << r.m_sName.str() << " ("
                  << r.m_sDetail1.str() << ", " << r.m_sDetail2.str() << ") id " << int(r.m_nId[0])
                  << "." << int(r.m_nId[1]) << "\n";
    }
    return 0;
}

int Info(const KvToolArgs& args) {
    KvFindOptions options;
    options.m_Addresses.push_back(KvString(args.m_sAddress));
    KvDeviceFinder finder;
    std::vector<KvDeviceRecord> found;
    if (finder.Find(options, found) != KvCode::OK)
        return Fail(finder);
    if (found.empty())
        return Fail("No device answered at " + args.m_sAddress);
    // Only the first record is printed when more than one device answered.
    const KvDeviceRecord& r = found.front();
    std::cout << "Name:       " << r.m_sName.str() << "\nDevice:     " << r.m_sDetail1.str()
              << "\nSerial:     " << r.m_sDetail2.str() << "\nIP:         " << r.m_sIp.str()
              << "\nMAC:        " << r.m_sMac.str() << "\nCamera id:  " << int(r.m_nId[0]) << "."
              << int(r.m_nId[1]) << "\n";
    return 0;
}

int ReadRegister(const KvToolArgs& args) {
    uint32_t address = 0, value = 0;
    // C notation is accepted, so 0x10, 020 and 16 name the same register.
    if (!KvToolParseNumber(args.m_Args[0], address))
        return Fail("Not a register address: " + args.m_Args[0]);
    KvDevice device;
    if (!Open(args, device, false))
        return 1;
    if (device.ReadRegister(address, &value) != KvCode::OK)
        return Fail(device);
    char text[16];
    // Always eight hexadecimal digits, e.g. 255 prints as 0x000000FF.
    std::snprintf(text, sizeof text, "0x%08X", value);
    std::cout << text << "\n";
    return 0;
}

int WriteRegister(const KvToolArgs& args) {
    uint32_t address = 0, value = 0;
    if (!KvToolParseNumber(args.m_Args[0], address))
        return Fail("Not a register address: " + args.m_Args[0]);
    if (!KvToolParseNumber(args.m_Args[1], value))
        return Fail("Not a 32-bit value: " + args.m_Args[1]);
    KvDevice device;
    // Writing needs the control privilege.
    if (!Open(args, device, true))
        return 1;
    if (device.WriteRegister(address, value) != KvCode::OK)
        return Fail(device);
    // A failed Disconnect also makes the exit status 1.
    return device.Disconnect() == KvCode::OK ? 0 : Fail(device);
}

int ReadMemory(const KvToolArgs& args) {
    uint32_t address = 0, count = 0;
    if (!KvToolParseNumber(args.m_Args[0], address))
        return Fail("Not a memory address: " + args.m_Args[0]);
    // 16u << 20 is 16,777,216 bytes, the largest count accepted; it bounds the buffer allocated
    // below.
    if (!KvToolParseNumber(args.m_Args[1], count) || count > (16u << 20))
        return Fail("Not a byte count up to 16 MiB: " + args.m_Args[1]);
    KvDevice device;
    if (!Open(args, device, false))
        return 1;
    std::vector<uint8_t> data(count);
    // count is passed by address, and the loop prints as many bytes as count holds after the call.
    if (device.ReadMemory(address, data.data(), &count) != KvCode::OK)
        return Fail(device);
    for (uint32_t i = 0; i < count; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", data[i]);
        // Sixteen bytes to a line, separated by spaces, with a newline after the last byte, e.g.
        // 20 bytes give a line of 16 and a line of 4; a count of 0 prints nothing.
        std::cout << text << ((i % 16 == 15 || i + 1 == count) ? "\n" : " ");
    }
    return 0;
}

// The file needs neither control nor what a connection learns about the
// device (its facts, ports, heartbeat): a bare control channel reads it in
// as few round trips as the protocol allows, the first URL and the file.
int GenICam(const KvToolArgs& args) {
    GvcpClient channel;
    if (channel.Open(KvString(args.m_sAddress)) != KvCode::OK)
        return Fail(channel);
    std::string xml, error;
    if (!KvToolReadGenICam(channel, xml, error))
        return Fail(error);
    if (args.m_Args.empty()) {
        std::cout << xml;
        // The flush result turns a failed write into exit status 1.
        return std::cout.flush() ? 0 : Fail("Cannot write to standard output");
    }
    // Binary mode stores the bytes as read, with no newline translation; an existing file is
    // truncated.
    std::ofstream out(args.m_Args[0], std::ios::binary);
    if (!out.write(xml.data(), static_cast<std::streamsize>(xml.size())) || !out.flush())
        return Fail("Cannot write " + args.m_Args[0]);
    return 0;
}

// The folder of the program's own libraries (the device protocol's among
// them), where the imaging module lies too: the build folder, or the
// installation's program folder.
std::string LibraryFolder() {
    std::string folder;
    // RTLD_NOLOAD finds the library only when it is already loaded, so nothing new is loaded here.
    // Otherwise the folder stays empty and dlopen searches its usual paths for the bare module
    // name.
    if (void* protocol = ::dlopen("libKvComLib.so", RTLD_NOW | RTLD_NOLOAD)) {
        char origin[PATH_MAX] = {};
        // RTLD_DI_ORIGIN gives the library's directory without a trailing slash, hence the one
        // appended.
        if (::dlinfo(protocol, RTLD_DI_ORIGIN, origin) == 0) {
            folder = std::string(origin) + "/";
        }
        ::dlclose(protocol);
    }
    return folder;
}

// A command of the imaging module, loaded the first time one runs.
int RunImaging(const KvToolArgs& args) {
    // Kept for the life of the process: the camera modules it loads stay in use.
    void* handle =
        ::dlopen((LibraryFolder() + KV_TOOL_IMAGING_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed dlopen and a failed dlsym both lead to the report below.
    auto* entry =
        handle ? reinterpret_cast<KvToolImagingEntry*>(::dlsym(handle, KV_TOOL_IMAGING_ENTRY))
               : nullptr;
    if (!entry) {
        // dlerror gives the text of the last dlopen or dlsym failure, or null when there is none.
        const char* reason = ::dlerror();
        return Fail("The command " + args.m_sCommand + " is not installed" +
                    (reason ? std::string(": ") + reason : std::string()));
    }
    // The module gets the whole argument record, the command name included.
    return entry(args);
}

// The argument bounds of each command, e.g. read-memory takes exactly 2 and xml-check 1 to 4096
// files. Handlers such as ReadMemory index m_Args without checking, so these bounds must hold
// before m_pRun is called.
constexpr KvToolCommand COMMANDS[] = {
    {"discover", 0, 0, Discover},
    {"info", 0, 0, Info},
    {"read-register", 1, 1, ReadRegister},
    {"write-register", 2, 2, WriteRegister},
    {"read-memory", 2, 2, ReadMemory},
    {"genicam", 0, 1, GenICam},
    {"console", 0, 64, KvToolConsole},
    {"link-serial", 0, 1, KvToolLinkSerial},
    {"gev", 1, 5, RunImaging},
    {"grab", 0, 64, RunImaging},
    {"camera", 1, 6, RunImaging},
    {"xml-check", 1, 4096, RunImaging},
    {"cameras", 0, 0, RunImaging},
};

}  // namespace

// A linear search in table order; a name missing from COMMANDS answers null.
const KvToolCommand* FindKvToolCommand(std::string_view name) {
    for (const KvToolCommand& c : COMMANDS) {
        if (c.m_sName == name)
            return &c;
    }
    return nullptr;
}
