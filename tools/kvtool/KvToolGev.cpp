/*
 * Runs kvtool's gev actions against a GigE Vision device object. RunKvToolGev looks the action
 * name up in ACTIONS and checks its argument count. It then connects with or without camera
 * control, as that entry says, dispatches to one handler and always disconnects afterwards. Each
 * handler turns a non-OK result into a message on stderr and status 1 through Fail, while a usage
 * error gives 2. Only the feature listing walks the GenICam node map itself; the other actions use
 * the device's own calls.
 */
#include "KvToolGev.h"

#include <iostream>
#include <set>

#include "KvConfig.h"
#include "KvDevice.h"
#include "KvGigEVisionDevice.h"
#include "KvToolCommands.h"
#include "KvXMLDocument.h"

using namespace GenApi;

namespace {

// Returns 1 so that callers can write return Fail(...) and pass the exit status straight on.
int Fail(const std::string& text) {
    std::cerr << "kvtool: " << text << "\n";
    return 1;
}

// Reading needs no control of the camera; writing takes it.
bool Open(const std::string& address, KvGigEVisionDevice& device, bool control) {
    KvConfig config;
    FillKvToolConfig(address, control, config);
    // On failure the device's info string is printed and false is returned; the caller exits
    // without calling Disconnect.
    if (device.Connect(config, 0) != KvCode::OK) {
        Fail(device.GetInfoString().str());
        return false;
    }
    return true;
}

// The text shown for a feature; a failure (its access mode may already need
// the camera) is shown in its place, and counted.
std::string ValueText(INode& node, int& failures) {
    // Command nodes are named but never executed. A node whose access mode is neither RO nor RW
    // shows the mode's name instead, so no read is tried on it.
    try {
        if (CCommandPtr(&node).IsValid()) {
            return "(command)";
        }
        const EAccessMode mode = node.GetAccessMode();
        if (mode != RO && mode != RW) {
            return std::string("(") + AccessModeName(mode) + ")";
        }
        CValuePtr value = &node;
        if (!value.IsValid()) {
            return "(no value)";
        }
        return value->ToString();
    } catch (const GenICam::GenericException& e) {
        ++failures;
        return std::string("(error: ") + e.GetDescription() + ")";
    }
}

void PrintCategory(ICategory& category, int depth, std::set<INode*>& seen, int& failures) {
    // A category that is reached again, under a second parent or through a cycle, is skipped, so
    // each category prints once and the recursion ends. Plain features are not tracked and print
    // under every category that lists them.
    if (!seen.insert(category.GetNode()).second) {
        return;
    }
    FeatureList_t features;
    category.GetFeatures(features);
    for (IValue* feature : features) {
        INode* node = feature ? feature->GetNode() : nullptr;
        if (!node) {
            continue;
        }
        // Two spaces per level: Root's own entries have no indent, and the entries of a category
        // one level below get two spaces.
        const std::string indent(static_cast<size_t>(depth) * 2, ' ');
        if (CCategoryPtr sub = node; sub.IsValid()) {
            std::cout << indent << node->GetName() << "\n";
            PrintCategory(*sub, depth + 1, seen, failures);
        } else {
            std::cout << indent << node->GetName() << " = " << ValueText(*node, failures) << "\n";
        }
    }
}

int Features(KvGigEVisionDevice& device) {
    CNodeMapRef* map = nullptr;
    if (device.GetNodeMap(&map) != KvCode::OK) {
        return Fail(device.GetInfoString().str());
    }
    // The pointer is invalid both when Root is missing and when it is not a category.
    CCategoryPtr root = map->_GetNode("Root");
    if (!root.IsValid()) {
        return Fail("The device's GenICam file has no Root category");
    }
    std::set<INode*> seen;
    int failures = 0;
    PrintCategory(*root, 0, seen, failures);
    // The whole listing prints even when reads fail; only the status reports them afterwards.
    if (failures > 0) {
        return Fail(std::to_string(failures) + " of the features could not be read");
    }
    return 0;
}

int Get(KvGigEVisionDevice& device, const std::string& name) {
    KvString value;
    if (device.GetFeature(name, value) != KvCode::OK) {
        return Fail(device.GetInfoString().str());
    }
    std::cout << value.str() << "\n";
    return 0;
}

int Set(KvGigEVisionDevice& device, const std::string& name, const std::string& text) {
    if (device.SetFeature(name, text) != KvCode::OK) {
        return Fail(device.GetInfoString().str());
    }
    return 0;
}

int Save(KvGigEVisionDevice& device, const std::string& path) {
    KvXMLDocument doc;
    if (doc.CreateDocument("Camera_Interface_Application") != KvCode::OK) {
        return Fail(doc.GetInfoString().str());
    }
    if (device.SaveToXML(doc) != KvCode::OK) {
        return Fail(device.GetInfoString().str());
    }
    if (doc.SaveDocument(path) != KvCode::OK) {
        return Fail(doc.GetInfoString().str());
    }
    return 0;
}

int Load(KvGigEVisionDevice& device, const std::string& path) {
    KvXMLDocument doc;
    if (doc.LoadDocument(path) != KvCode::OK) {
        return Fail(doc.GetInfoString().str());
    }
    if (device.LoadFromXML(doc) != KvCode::OK) {
        return Fail(device.GetInfoString().str());
    }
    return 0;
}

// The two counts bound the words after the action's name. m_bControl tells Open whether to take
// control of the camera.
struct Action {
    const char* m_pName;
    size_t m_nMinArgs;  // after the action's name
    size_t m_nMaxArgs;
    bool m_bControl;
};

// Grab accepts 2 to 4 words, for example "--output DIR" or "--count N --output DIR". The words
// themselves are checked later by the grab's own parser.
constexpr Action ACTIONS[] = {
    {"features", 0, 0, false}, {"get", 1, 1, false}, {"set", 2, 2, true},
    {"save", 1, 1, false},     {"load", 1, 1, true}, {"grab", 2, 4, true},
};

}  // namespace

int RunKvToolGev(const KvToolArgs& args) {
    // m_Args includes the action name, hence the +1 below. For example, "set Gain 4" has size 3 =
    // 2 + 1 and passes, while "set Gain" fails with the usage text.
    const std::string& name = args.m_Args[0];
    const Action* action = nullptr;
    for (const Action& a : ACTIONS) {
        if (name == a.m_pName) {
            action = &a;
        }
    }
    if (!action || args.m_Args.size() < action->m_nMinArgs + 1 ||
        args.m_Args.size() > action->m_nMaxArgs + 1) {
        std::cerr << "kvtool: gev features | get F | set F V | save FILE | load FILE | grab "
                     "--count N --output DIR\n";
        return 2;
    }
    // Checked before any connection is attempted.
    if (!KvGigEVisionDevice::IsAvailable()) {
        return Fail("GenICam is not available!");
    }
    KvGigEVisionDevice device;
    if (!Open(args.m_sAddress, device, action->m_bControl)) {
        return 1;
    }
    // The device object answers the camera's failures as result codes; only
    // the listing walks the node map itself.
    int status = 1;
    // Every branch overwrites status, and the final else can only be load, the one name left in
    // ACTIONS.
    if (name == "features") {
        status = Features(device);
    } else if (name == "get") {
        status = Get(device, args.m_Args[1]);
    } else if (name == "set") {
        status = Set(device, args.m_Args[1], args.m_Args[2]);
    } else if (name == "grab") {
        status = KvToolGevGrab(
            device, std::vector<std::string>(args.m_Args.begin() + 1, args.m_Args.end()));
    } else if (name == "save") {
        status = Save(device, args.m_Args[1]);
    } else {
        status = Load(device, args.m_Args[1]);
    }
    // Disconnect runs after every action. Its failure replaces only a successful status, so an
    // action's own error stays the one reported.
    if (device.Disconnect() != KvCode::OK && status == 0) {
        status = Fail(device.GetInfoString().str());
    }
    return status;
}
