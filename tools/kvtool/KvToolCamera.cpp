// kvtool camera [--type KIND] COMMAND: the camera behind the device (a Kovra
// camera, or an analog camera behind a decoder capture module), created
// through the camera registry as any program creates it, and configured
// through its parameters.
//
//   list              every parameter with value, range and attributes
//   get NAME          one value
//   set NAME VALUE    set it, then update the camera
//   read-back         read the camera's working settings, then list; the fields
//                     whose replies did not parse are named, and the exit status
//                     is 1 (Kovra)
//   terminal          each line of standard input to the console, the reply
//                     printed (Kovra)
//   save-config FILE  the device and the camera's settings as a configuration
//                     file, the way the camera programs write it (the device
//                     entry "Default"), for the imaging hosts' plug-ins
//
// Without --type a Kovra model is asked over the console ("gmn") and cut to
// the registered name, as the connection page of the application does; any
// other capture module is taken by the kind its identification names. With
// KVTOOL_TIMING set in the environment, the time the camera object took to
// construct (its synchronisation with the camera) goes to standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "KvCameraModelProbe.h"
#include "KvCameraRegistry.h"
#include "KvConfig.h"
#include "KvDeviceRegisters.h"
#include "KvGrabber.h"
#include "KvToolCommands.h"
#include "KvXMLDocument.h"
#include "VarkelKovra.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for the slowest command's work between its echo and its answer.
constexpr int TERMINAL_DELAY_MS = 500;

struct Options {
    std::string m_sType;
    std::string m_sCommand;
    std::vector<std::string> m_Args;
};

struct Verb {
    const char* m_pName;
    size_t m_nArgs;
};
constexpr Verb VERBS[] = {{"list", 0},      {"get", 1},      {"set", 2},
                          {"read-back", 0}, {"terminal", 0}, {"save-config", 1}};

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    size_t i = 0;
    if (i < args.size() && args[i] == "--type") {
        if (i + 1 >= args.size()) {
            error = "--type needs a model name";
            return false;
        }
        options.m_sType = args[i + 1];
        i += 2;
    }
    if (i >= args.size()) {
        error = "camera needs a command: list, get, set, read-back, terminal or save-config";
        return false;
    }
    options.m_sCommand = args[i];
    options.m_Args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    for (const Verb& verb : VERBS) {
        if (options.m_sCommand == verb.m_pName) {
            if (options.m_Args.size() == verb.m_nArgs) {
                return true;
            }
            error = "camera " + options.m_sCommand + " takes " + std::to_string(verb.m_nArgs) +
                    " argument(s)";
            return false;
        }
    }
    error = "unknown camera command " + options.m_sCommand;
    return false;
}

std::string CodeText(KvResult code) {
    return std::to_string(code) + " (" + TessaryStatusMessage(code) + ")";
}

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool IsRegistered(const std::string& type) {
    for (const KvCameraEntry& entry : KvCameraRegistry().GetCameras()) {
        if (entry.m_sName.str() == type) {
            return true;
        }
    }
    return false;
}

std::string RegisteredNames() {
    std::string names;
    for (const KvCameraEntry& entry : KvCameraRegistry().GetCameras()) {
        names += (names.empty() ? "" : ", ") + entry.m_sName.str();
    }
    return names;
}

// The model over the console; empty after a report on standard error.
std::string IdentifyModel(KvDevice& device) {
    std::string answer;
    const KvResult result = KvAskCameraModel(device, answer);
    if (result != KvCode::OK) {
        KvToolFail("Cannot ask the camera for its model: " + device.GetInfoString().str());
        return {};
    }
    const std::string model = KvCutCameraModelName(answer);
    if (model.empty()) {
        KvToolFail("The camera's answer to \"gmn\" names no Kovra model: \"" + answer + "\"");
        return {};
    }
    std::cout << "Identified camera model " << model << "\n";
    return model;
}

// Replies of several lines stay on their parameter's line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            line += c;
        }
    }
    return line;
}

void PrintParameter(const KvParameterInfo& info) {
    std::cout << info.m_sName.str() << " = " << OneLine(info.m_sValue.str());
    if (!info.m_sMinimum.IsEmpty() || !info.m_sMaximum.IsEmpty()) {
        std::cout << "  [" << info.m_sMinimum.str() << " .. " << info.m_sMaximum.str() << "]";
    }
    std::cout << "  " << KvParameterTypeName(info.m_nType);
    if (info.m_nAttributes & KV_ATTRIBUTE_READ_ONLY) {
        std::cout << " read-only";
    }
    if (info.m_nAttributes & ~KV_ATTRIBUTE_READ_ONLY) {
        char bits[16];
        std::snprintf(bits, sizeof bits, "0x%X", info.m_nAttributes);
        std::cout << " attributes " << bits;
    }
    std::cout << "\n";
}

int List(KvCameraInterface& camera) {
    const uint32_t count = camera.GetParameterCount();
    for (uint32_t i = 0; i < count; ++i) {
        KvParameterInfo info;
        if (camera.GetParameterInfo(i, info) != KvCode::OK) {
            return KvToolFail(camera);
        }
        // The text overrides answer some rows (the last reply, the queries).
        KvString value;
        if (camera.GetParameter(info.m_sName, value) == KvCode::OK) {
            info.m_sValue = value;
        }
        PrintParameter(info);
    }
    return 0;
}

// The fields whose replies the camera object could not read (the line
// garbled them): each kept the value it had, so the listing above does not
// show the camera's for them. Exit status 1 when there is any.
int ReportUnread(const VarkelKovra& camera) {
    const std::vector<VarkelKovra::UnreadReply> unread = camera.GetUnreadReplies();
    if (unread.empty()) {
        return 0;
    }
    std::cerr << "kvtool: " << unread.size()
              << " replies of the camera did not parse; these fields keep their previous "
                 "values:\n";
    for (const VarkelKovra::UnreadReply& entry : unread) {
        std::cerr << "  " << entry.m_sField.str() << ": \"" << OneLine(entry.m_sReply.str())
                  << "\"\n";
    }
    return 1;
}

// A camera may answer names beyond its parameters (a decoder camera's
// register access, a setting of its channel); a name it does not know at all
// answers 6.
int NoSuchParameter(const std::string& name) {
    return KvToolFail("The camera has no parameter \"" + name + "\"");
}

int Get(KvCameraInterface& camera, const std::string& name) {
    KvString value;
    if (const KvResult r = camera.GetParameter(KvString(name), value); r != KvCode::OK) {
        return r == KvCode::NOT_FOUND &&
                       camera.GetParameterType(KvString(name)) == KvParameterType::UNKNOWN
                   ? NoSuchParameter(name)
                   : KvToolFail(camera);
    }
    std::cout << value.str() << "\n";
    return 0;
}

int Set(KvCameraInterface& camera, const std::string& name, const std::string& value) {
    KvResult result = camera.SetParameter(KvString(name), KvString(value));
    if (result == KvCode::NOT_FOUND &&
        camera.GetParameterType(KvString(name)) == KvParameterType::UNKNOWN) {
        return NoSuchParameter(name);
    }
    if (result != KvCode::OK) {
        return KvToolFail("Cannot set \"" + name + "\" to " + value + ": " + CodeText(result) +
                          ": " + camera.GetInfoString().str());
    }
    result = camera.UpdateToCamera(false);
    KvString reply, now;
    // A Kovra camera's own answer to a refusal; the error record otherwise.
    if (camera.GetParameter(KvString("Last Error String"), reply) != KvCode::OK) {
        reply = camera.GetInfoString();
    }
    camera.GetParameter(KvString(name), now);
    std::cout << "Result " << CodeText(result) << "\n";
    if (result != KvCode::OK) {
        std::cout << "Camera: " << reply.str() << "\n";
    }
    std::cout << name << " = " << now.str() << "\n";
    return result == KvCode::OK ? 0 : 1;
}

int Terminal(VarkelKovra& camera) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        KvString reply;
        const KvResult result =
            camera.SendTerminalCmd(KvString(line + "\r"), reply, TERMINAL_DELAY_MS);
        std::cout << reply.str() << std::endl;
        if (result != KvCode::OK) {
            return KvToolFail("Console: " + CodeText(result) + ": " + camera.GetInfoString().str());
        }
    }
    return 0;
}

int SaveConfig(KvCameraInterface& camera, const KvConfig& config, const std::string& path) {
    KvXMLDocument doc;
    KvResult result = doc.CreateDocument("Camera_Interface_Application");
    if (result == KvCode::OK) {
        result = config.SaveToXML(doc);
    }
    if (result == KvCode::OK) {
        result = camera.SaveToXML(doc);
    }
    if (result == KvCode::OK) {
        result = doc.SaveDocument(KvString(path));
    }
    if (result != KvCode::OK) {
        return KvToolFail("Cannot write " + path + ": " + CodeText(result));
    }
    std::cout << "Saved " << path << "\n";
    return 0;
}

int Run(KvCameraInterface& camera, const KvConfig& config, const Options& options) {
    if (options.m_sCommand == "list") {
        return List(camera);
    }
    if (options.m_sCommand == "get") {
        return Get(camera, options.m_Args[0]);
    }
    if (options.m_sCommand == "set") {
        return Set(camera, options.m_Args[0], options.m_Args[1]);
    }
    if (options.m_sCommand == "save-config") {
        return SaveConfig(camera, config, options.m_Args[0]);
    }
    auto* kovra = dynamic_cast<VarkelKovra*>(&camera);
    if (!kovra) {
        return KvToolFail("camera " + options.m_sCommand + " needs a Kovra camera");
    }
    if (options.m_sCommand == "read-back") {
        kovra->ProcessGWS();
        const int status = List(camera);
        return status != 0 ? status : ReportUnread(*kovra);
    }
    return Terminal(*kovra);
}

// The kind of a camera that is not a Kovra one: the first registered for the
// capture module the device names; empty after a report.
std::string KindOfModule(KvDevice& device) {
    uint8_t id[4] = {};
    KvCameraRegistry registry;
    if (device.GetId(id) != KvCode::OK ||
        registry.FindCamera(KvCameraRegistry::GetCameraID(id[0], id[1])) != KvCode::OK) {
        KvToolFail("No camera kind is registered for the device's module: give --type KIND");
        return {};
    }
    std::cout << "Identified camera kind " << registry.GetName().str() << "\n";
    return registry.GetName().str();
}

}  // namespace

int KvToolCamera(const KvToolArgs& args) {
    Options options;
    std::string error;
    if (!ParseOptions(args.m_Args, options, error)) {
        return KvToolFail(error);
    }
    if (!options.m_sType.empty() && !IsRegistered(options.m_sType)) {
        return KvToolFail("Unknown camera type " + options.m_sType +
                          " (known: " + RegisteredNames() + ")");
    }
    KvGrabber grabber;
    KvConfig config;
    FillKvToolConfig(args.m_sAddress, true, config);
    if (grabber.Connect(config) != KvCode::OK) {
        return KvToolFail(grabber);
    }
    uint8_t id[4] = {};
    if (options.m_sType.empty() && grabber.GetDevice()->GetId(id) == KvCode::OK && id[0] != 0 &&
        id[0] != KvDeviceReg::CAMERA_FAMILY_KOVRA) {
        options.m_sType = KindOfModule(*grabber.GetDevice());
        if (options.m_sType.empty()) {
            return 1;
        }
    }
    if (options.m_sType.empty()) {
        options.m_sType = IdentifyModel(*grabber.GetDevice());
        if (options.m_sType.empty()) {
            return 1;
        }
        if (!IsRegistered(options.m_sType)) {
            return KvToolFail("No camera module knows the model " + options.m_sType);
        }
    }
    KvCameraRegistry registry;
    KvCameraInterface* created = nullptr;
    const Clock::time_point start = Clock::now();
    if (registry.CreateCamera(KvString(options.m_sType), created, &grabber) != KvCode::OK) {
        return KvToolFail(registry);
    }
    std::unique_ptr<KvCameraInterface> owner(created);
    if (std::getenv("KVTOOL_TIMING")) {
        std::cerr << "kvtool: constructing the " << options.m_sType << " took "
                  << MillisecondsSince(start) << " ms\n";
    }
    // A decoder camera that could not start its decoder says so in its record.
    if (!dynamic_cast<VarkelKovra*>(created) && created->GetErrorInfo() != KvCode::OK) {
        return KvToolFail(*created);
    }
    config.SetParameter(KvConfigParam::DEVICE_NAME, KvString("Default"));
    config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString(options.m_sType));
    const int status = Run(*created, config, options);
    owner.reset();
    grabber.Disconnect();
    return status;
}
