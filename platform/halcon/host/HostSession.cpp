/*
 * Runs the operators of a host script against frame-grabber interfaces loaded as shared libraries.
 * Run checks the operator name and argument count, then hands over to one method per operator.
 * Each interface is loaded and initialised once per name and kept for the whole session. Each
 * successful open adds a Handle whose number is its index in m_Handles, and closed handles stay in
 * that list so numbers never shift. m_pCurrent names the handle that grabs, parameters and close
 * act on, and use changes it. Each interface call gets a fresh HProcContext, and Fail leaves the
 * reason for a failure in m_sDetail.
 */
#include "HostSession.h"

#include <dlfcn.h>

#include <cstring>
#include <sstream>

#include "HHostProgram.h"
#include "HHostServices.h"
#include "HostImageFile.h"

// One loaded library per interface name. m_Class is the class record the init function fills in;
// handles point into it, and the instance slots live in it.
struct HostSession::Interface {
    void* m_pLibrary = nullptr;
    FGInitFunction m_pInit = nullptr;
    FGClass m_Class;
    bool m_bReady = false;
};

// m_nNumber always equals the handle's index in m_Handles. m_nSlot is where its instance sits in
// the class's m_pInstances.
struct HostSession::Handle {
    size_t m_nNumber = 0;
    struct Interface* m_pInterface = nullptr;
    int32_t m_nSlot = 0;
    std::unique_ptr<FGInstance> m_pInstance;
    bool m_bOpen = false;
};

namespace {

// The interface name plus the fifteen open values.
constexpr size_t OPEN_ARGUMENTS = 16;

struct Query {
    const char* m_pName;
    int32_t m_nNumber;
};
// Query names are mapped to the interface's query numbers. Info also accepts a bare integer for a
// query that has no name here.
constexpr Query QUERIES[] = {{"port", 0},       {"camera_type", 1}, {"general", 2}, {"defaults", 3},
                             {"parameters", 4}, {"info_boards", 5}, {"revision", 6}};

bool IsDefault(const HostWord& word) {
    return word.m_sText == "default";
}

// The text needs room for its terminating NUL, so the longest text accepted is FG_TEXT_SIZE - 1
// characters. A longer one leaves the field untouched.
bool CopyText(const HostWord& word, char (&field)[FG_TEXT_SIZE]) {
    if (word.m_sText.size() >= FG_TEXT_SIZE) {
        return false;
    }
    std::memcpy(field, word.m_sText.c_str(), word.m_sText.size() + 1);
    return true;
}

// Integers must fit in int32_t. The words true and false, quoted or not, read as 1 and 0, as in
// the 'false' of an open_framegrabber line. A quoted '5' is a text and is refused.
bool ReadInteger(const HostWord& word, int32_t& value) {
    const Hcpar v = HostValueOf(word);
    if (v.m_nType == HCPAR_INT && v.m_nInt >= INT32_MIN && v.m_nInt <= INT32_MAX) {
        value = static_cast<int32_t>(v.m_nInt);
        return true;
    }
    // The host's flags are texts too.
    if (word.m_sText == "true" || word.m_sText == "false") {
        value = word.m_sText == "true" ? 1 : 0;
        return true;
    }
    return false;
}

// Integers widen to reals, so 2000 reads as 2000.0. Only texts are refused.
bool ReadReal(const HostWord& word, double& value) {
    const Hcpar v = HostValueOf(word);
    if (v.m_nType == HCPAR_TEXT) {
        return false;
    }
    value = v.m_nType == HCPAR_REAL ? v.m_dReal : static_cast<double>(v.m_nInt);
    return true;
}

std::string Describe(const Hcpar& value) {
    std::ostringstream text;
    switch (value.m_nType) {
        case HCPAR_INT:
            text << value.m_nInt;
            break;
        case HCPAR_REAL:
            text.precision(15);
            text << value.m_dReal;
            // Appends ".0" to a whole real such as 3, so that it cannot be mistaken for an
            // integer. It is skipped when the output already has '.', 'e' or the 'n' of inf or
            // nan.
            if (text.str().find_first_of(".en") == std::string::npos) {
                text << ".0";
            }
            break;
        case HCPAR_TEXT:
            text << "'" << (value.m_pText ? value.m_pText : "") << "'";
            break;
        default:
            text << "<value of type " << value.m_nType << ">";
    }
    return text.str();
}

std::string DescribeList(const Hcpar* values, int32_t count) {
    std::string text = "[";
    // A null list prints as [] whatever the count.
    for (int32_t i = 0; values && i < count; ++i) {
        text += (i ? ", " : "") + Describe(values[i]);
    }
    return text + "]";
}

}  // namespace

HostSession::HostSession(std::string interfaceFolder, std::ostream& out)
    : m_sFolder(std::move(interfaceFolder)), m_Out(out) {}

HostSession::~HostSession() {
    // Closes each handle that is still open. The libraries themselves are never closed.
    for (auto& handle : m_Handles) {
        if (handle->m_bOpen) {
            CloseHandle(*handle);
        }
    }
}

// Records the reason and returns the error unchanged, so a caller can write return Fail(...).
HError HostSession::Fail(HError error, const std::string& detail) {
    m_sDetail = detail;
    return error;
}

HError HostSession::Run(const std::vector<HostWord>& words) {
    // Cleared first so that m_sDetail only ever describes the current line's failure.
    m_sDetail.clear();
    if (words.empty()) {
        return H_OK;
    }
    const std::string& name = words[0].m_sText;
    const Args args(words.begin() + 1, words.end());
    struct Operator {
        const char* m_pName;
        size_t m_nMinArgs;
        size_t m_nMaxArgs;
    };
    static constexpr Operator OPERATORS[] = {
        {"open_framegrabber", OPEN_ARGUMENTS, OPEN_ARGUMENTS},
        {"grab_image", 1, 1},
        {"grab_image_start", 1, 1},
        {"grab_image_async", 2, 2},
        {"set_framegrabber_param", 2, 64},
        {"get_framegrabber_param", 1, 1},
        {"info_framegrabber", 2, 2},
        {"close_framegrabber", 0, 0},
        {"use", 1, 1},
    };
    const Operator* found = nullptr;
    for (const Operator& op : OPERATORS) {
        if (name == op.m_pName) {
            found = &op;
        }
    }
    if (!found) {
        return Fail(H_ERR_HOST_OPERATOR, name);
    }
    // For example, grab_image with no arguments fails with "grab_image takes 1 argument(s), not
    // 0". set_framegrabber_param reports "2 or more".
    if (args.size() < found->m_nMinArgs || args.size() > found->m_nMaxArgs) {
        std::ostringstream detail;
        detail << name << " takes " << found->m_nMinArgs;
        if (found->m_nMaxArgs != found->m_nMinArgs) {
            detail << " or more";
        }
        detail << " argument(s), not " << args.size();
        return Fail(H_ERR_HOST_ARGUMENTS, detail.str());
    }
    if (name == "open_framegrabber") {
        return OpenFramegrabber(args);
    }
    if (name == "grab_image" || name == "grab_image_async") {
        return Grab(args, name == "grab_image_async");
    }
    if (name == "grab_image_start") {
        return GrabStart(args);
    }
    if (name == "set_framegrabber_param") {
        return SetParam(args);
    }
    if (name == "get_framegrabber_param") {
        return GetParam(args);
    }
    if (name == "info_framegrabber") {
        return Info(args);
    }
    if (name == "close_framegrabber") {
        return Close();
    }
    // Every other name has been handled above, so the only operator left here is use.
    return Use(args);
}

HError HostSession::LoadInterface(const std::string& name, struct Interface*& found) {
    // A '/' is refused so that the library path stays inside m_sFolder. The length limit
    // guarantees the name fits the class record's name field.
    if (name.empty() || name.size() >= FG_TEXT_SIZE || name.find('/') != std::string::npos) {
        return Fail(H_ERR_HOST_ARGUMENTS, "no interface can be named \"" + name + "\"");
    }
    // operator[] creates an empty entry. Each failure below erases it again, so the next attempt
    // loads the library afresh.
    auto& slot = m_Interfaces[name];
    if (!slot) {
        const std::string path = m_sFolder + "/hFG" + name + ".so";
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            m_Interfaces.erase(name);
            // The loader's own message is preferred; the path is used only when there is none.
            return Fail(H_ERR_HOST_LIBRARY, why ? why : path);
        }
        auto init = reinterpret_cast<FGInitFunction>(dlsym(library, FG_INIT_SYMBOL));
        if (!init) {
            m_Interfaces.erase(name);
            dlclose(library);
            return Fail(H_ERR_HOST_LIBRARY, path + " has no " + FG_INIT_SYMBOL);
        }
        slot = std::make_unique<struct Interface>();
        slot->m_pLibrary = library;  // stays loaded: its threads may outlive a close
        slot->m_pInit = init;
        std::memcpy(slot->m_Class.m_sName, name.c_str(), name.size() + 1);
    }
    struct Interface& loaded = *slot;
    if (!loaded.m_bReady) {
        // A failed initialisation is tried again by the next operator.
        HProcContext proc;
        const HError error = loaded.m_pInit(&proc, &loaded.m_Class);
        if (error != H_OK) {
            // An init failure returns the interface's error without calling Fail, so m_sDetail
            // stays empty.
            return error;
        }
        loaded.m_bReady = true;
    }
    found = &loaded;
    return H_OK;
}

HError HostSession::OpenFramegrabber(const Args& args) {
    struct Interface* iface = nullptr;
    if (const HError error = LoadInterface(args[0].m_sText, iface); error != H_OK) {
        return error;
    }
    auto request = std::make_unique<FGInstance>(FGInstance{});
    FGInstance& r = *request;
    r.m_pClass = &iface->m_Class;
    std::memcpy(r.m_sName, iface->m_Class.m_sName, sizeof r.m_sName);
    // Every argument starts at the interface's default; the others replace it.
    FGOpenArguments& open = r.m_Open;
    // The class defaults are copied in first, so any argument written as default keeps the
    // interface's value.
    open = iface->m_Class.m_Defaults;
    struct IntegerArg {
        size_t m_nIndex;
        int32_t FGOpenArguments::*m_pField;
    };
    static constexpr IntegerArg INTEGERS[] = {
        {1, &FGOpenArguments::m_nHorizontalResolution},
        {2, &FGOpenArguments::m_nVerticalResolution},
        {3, &FGOpenArguments::m_nImageWidth},
        {4, &FGOpenArguments::m_nImageHeight},
        {5, &FGOpenArguments::m_nStartRow},
        {6, &FGOpenArguments::m_nStartColumn},
        {7, &FGOpenArguments::m_nField},
        {8, &FGOpenArguments::m_nBitsPerChannel},
        {11, &FGOpenArguments::m_nExternalTrigger},
        {14, &FGOpenArguments::m_nPort},
        {15, &FGOpenArguments::m_nLineIn},
    };
    for (const IntegerArg& a : INTEGERS) {
        const HostWord& word = args[a.m_nIndex];
        if (!IsDefault(word) && !ReadInteger(word, open.*a.m_pField)) {
            // Reported positions count from 1 and include the interface name. For example, a bad
            // width at args[3] is reported as argument 4.
            return Fail(H_ERR_HOST_ARGUMENTS, "argument " + std::to_string(a.m_nIndex + 1) +
                                                  " is no integer: " + word.m_sText);
        }
    }
    struct TextArg {
        size_t m_nIndex;
        char (FGOpenArguments::*m_pField)[FG_TEXT_SIZE];
    };
    static constexpr TextArg TEXTS[] = {
        {9, &FGOpenArguments::m_sColorSpace},
        {12, &FGOpenArguments::m_sCameraType},
        {13, &FGOpenArguments::m_sDevice},
    };
    for (const TextArg& a : TEXTS) {
        const HostWord& word = args[a.m_nIndex];
        if (!IsDefault(word) && !CopyText(word, open.*a.m_pField)) {
            return Fail(H_ERR_HOST_ARGUMENTS,
                        "argument " + std::to_string(a.m_nIndex + 1) + " is too long");
        }
    }
    if (!IsDefault(args[10]) && !ReadReal(args[10], open.m_dGeneric)) {
        return Fail(H_ERR_HOST_ARGUMENTS, "argument 11 is no number: " + args[10].m_sText);
    }

    FGClass& fgClass = iface->m_Class;
    HProcContext proc;
    // The interface answers with a pointer to the slot it wants in m_pInstances, or null to
    // refuse.
    FGInstance** slot = fgClass.m_pOpenRequest(&proc, request.get());
    if (!slot) {
        return Fail(H_ERR_HOST_REFUSED, open.m_sDevice);
    }
    const ptrdiff_t index = slot - fgClass.m_pInstances;
    if (index < 0 || index >= FG_MAX_INSTANCES || *slot != nullptr) {
        // Taking it would lose the frame grabber that holds it: the request is
        // handed back to the interface instead.
        fgClass.m_pClose(&proc, request.get());
        return Fail(H_ERR_HOST_SLOT, "slot " + std::to_string(index));
    }
    *slot = request.get();
    // The instance is placed in its slot and counted before m_pOpen runs, so the interface sees
    // itself registered while opening. Both steps are undone if the open fails.
    ++fgClass.m_nNumInstances;
    if (const HError error = fgClass.m_pOpen(&proc, request.get()); error != H_OK) {
        *slot = nullptr;
        --fgClass.m_nNumInstances;
        return error;
    }
    auto handle = std::make_unique<Handle>();
    // The number is the list size before the push, which makes it this handle's index for use.
    handle->m_nNumber = m_Handles.size();
    handle->m_pInterface = iface;
    handle->m_nSlot = static_cast<int32_t>(index);
    // The handle owns the instance, and the class's slot points at the same object.
    handle->m_pInstance = std::move(request);
    handle->m_bOpen = true;
    m_pCurrent = handle.get();
    m_Handles.push_back(std::move(handle));
    m_Out << "open_framegrabber: frame grabber " << m_pCurrent->m_nNumber << " (slot " << index
          << ", " << m_pCurrent->m_pInstance->m_nNumChannels << " channel(s))\n";
    return H_OK;
}

HError HostSession::Current(Handle*& handle) {
    if (!m_pCurrent || !m_pCurrent->m_bOpen) {
        return Fail(H_ERR_HOST_HANDLE, "open a frame grabber first, or pick one with use");
    }
    handle = m_pCurrent;
    return H_OK;
}

HError HostSession::Grab(const Args& args, bool async) {
    Handle* handle = nullptr;
    if (const HError error = Current(handle); error != H_OK) {
        return error;
    }
    double maxDelay = 0.0;
    if (async && !ReadReal(args[0], maxDelay)) {
        return Fail(H_ERR_HOST_ARGUMENTS, "the maximum delay is no number: " + args[0].m_sText);
    }
    const std::string& path = args[async ? 1 : 0].m_sText;
    const FGClass& fgClass = handle->m_pInterface->m_Class;
    // Zero-initialised so that HReleaseImage is harmless on entries the interface did not fill.
    Himage images[FG_MAX_IMAGES] = {};
    int32_t count = 0;
    HProcContext proc;
    FGInstance* instance = handle->m_pInstance.get();
    HError error = async ? fgClass.m_pGrabAsync(&proc, instance, maxDelay, images, &count)
                         : fgClass.m_pGrab(&proc, instance, images, &count);
    if (error == H_OK && (count < 1 || count > FG_MAX_IMAGES)) {
        // Fail also sets the detail here. A count outside 1 to FG_MAX_IMAGES is not saved.
        error = Fail(H_ERR_HOST_ARGUMENTS,
                     "the interface handed over " + std::to_string(count) + " images");
    }
    std::string detail;
    if (error == H_OK) {
        error = HostSaveImages(images, count, path, detail);
        if (error == H_OK) {
            m_Out << (async ? "grab_image_async: " : "grab_image: ")
                  << HostDescribeImages(images, count) << " -> " << path << "\n";
        } else {
            Fail(error, detail);
        }
    }
    // Every entry is released whatever the outcome, freeing copied pixels. Volatile pixels stay
    // the interface's.
    for (Himage& image : images) {
        HReleaseImage(image);
    }
    return error;
}

HError HostSession::GrabStart(const Args& args) {
    Handle* handle = nullptr;
    if (const HError error = Current(handle); error != H_OK) {
        return error;
    }
    double maxDelay = 0.0;
    if (!ReadReal(args[0], maxDelay)) {
        return Fail(H_ERR_HOST_ARGUMENTS, "the maximum delay is no number: " + args[0].m_sText);
    }
    HProcContext proc;
    const HError error =
        handle->m_pInterface->m_Class.m_pGrabStart(&proc, handle->m_pInstance.get(), maxDelay);
    if (error == H_OK) {
        m_Out << "grab_image_start: started\n";
    }
    return error;
}

HError HostSession::SetParam(const Args& args) {
    Handle* handle = nullptr;
    if (const HError error = Current(handle); error != H_OK) {
        return error;
    }
    std::vector<Hcpar> values;
    // Each argument after the name becomes a value. Texts point into args, which outlive the call.
    // For example, 'Shutter Time' 2000 sends the name Shutter Time and the list [2000].
    for (size_t i = 1; i < args.size(); ++i) {
        values.push_back(HostValueOf(args[i]));
    }
    HProcContext proc;
    const HError error = handle->m_pInterface->m_Class.m_pSetParam(
        &proc, handle->m_pInstance.get(), args[0].m_sText.c_str(), values.data(),
        static_cast<int32_t>(values.size()));
    if (error == H_OK) {
        m_Out << "set_framegrabber_param: " << args[0].m_sText << " = "
              << DescribeList(values.data(), static_cast<int32_t>(values.size())) << "\n";
    }
    return error;
}

HError HostSession::GetParam(const Args& args) {
    Handle* handle = nullptr;
    if (const HError error = Current(handle); error != H_OK) {
        return error;
    }
    Hcpar value;
    int32_t count = 0;
    HProcContext proc;
    const HError error = handle->m_pInterface->m_Class.m_pGetParam(
        &proc, handle->m_pInstance.get(), args[0].m_sText.c_str(), &value, &count);
    if (error == H_OK) {
        m_Out << "get_framegrabber_param: " << args[0].m_sText << " = "
              << (count == 1 ? Describe(value) : DescribeList(&value, count)) << "\n";
    }
    return error;
}

HError HostSession::Info(const Args& args) {
    // Info needs no open frame grabber; it loads the interface itself. For example, the query
    // defaults maps to 3.
    struct Interface* iface = nullptr;
    if (const HError error = LoadInterface(args[0].m_sText, iface); error != H_OK) {
        return error;
    }
    int32_t query = -1;
    for (const Query& q : QUERIES) {
        if (args[1].m_sText == q.m_pName) {
            query = q.m_nNumber;
        }
    }
    if (query < 0 && !ReadInteger(args[1], query)) {
        return Fail(H_ERR_HOST_ARGUMENTS, "no such query: " + args[1].m_sText);
    }
    const char* info = nullptr;
    Hcpar* values = nullptr;
    int32_t count = 0;
    HProcContext proc;
    const HError error = iface->m_Class.m_pInfo(&proc, query, &info, &values, &count);
    if (error == H_OK) {
        // Printed before proc goes out of scope, because the list may live in memory from HXAlloc
        // that proc frees.
        m_Out << "info_framegrabber: '" << (info ? info : "") << "' "
              << DescribeList(values, values ? count : 0) << "\n";
    }
    return error;
}

void HostSession::CloseHandle(Handle& handle) {
    FGClass& fgClass = handle.m_pInterface->m_Class;
    HProcContext proc;
    // The interface closes first, then the slot and the count are cleared. The handle stays in
    // m_Handles with m_bOpen false, keeping every number stable, and its instance memory lasts
    // until the session ends.
    fgClass.m_pClose(&proc, handle.m_pInstance.get());
    fgClass.m_pInstances[handle.m_nSlot] = nullptr;
    --fgClass.m_nNumInstances;
    handle.m_bOpen = false;
}

HError HostSession::Close() {
    Handle* handle = nullptr;
    if (const HError error = Current(handle); error != H_OK) {
        return error;
    }
    CloseHandle(*handle);
    m_Out << "close_framegrabber: frame grabber " << handle->m_nNumber << " closed\n";
    // Other frame grabbers stay open but are not current, so a script must pick one with use
    // before acting on it again.
    m_pCurrent = nullptr;
    return H_OK;
}

HError HostSession::Use(const Args& args) {
    int32_t number = -1;
    // The number must be the index of a handle that is still open. A closed handle is refused, as
    // is a number out of range.
    if (!ReadInteger(args[0], number) || number < 0 ||
        static_cast<size_t>(number) >= m_Handles.size() || !m_Handles[number]->m_bOpen) {
        return Fail(H_ERR_HOST_HANDLE, "frame grabber " + args[0].m_sText);
    }
    m_pCurrent = m_Handles[number].get();
    m_Out << "use: frame grabber " << number << "\n";
    return H_OK;
}
