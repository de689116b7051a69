#pragma once
// What a transport plug-in library is made of: one plug-in object that keeps
// the connection's settings in the project, hands out one transport and one
// property page for those settings. A library describes itself in a
// TransportDescription and supplies the connection; the plug-in object, the
// transport's threading rules, the page and the registration are shared.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ComEvent.h"
#include "TelvaneInterfaces.h"

// One named setting, stored as a project property of that name.
struct TransportSetting {
    std::string m_sName;
    std::string m_sLabel;
    std::string m_sDefault;
    std::vector<std::string> m_Choices;  // offered in the page
    bool m_bFreeText = true;             // false: only one of the choices
};

using TransportValues = std::map<std::string, std::string>;

// The byte connection. Send and Receive may run on two threads at once; a
// failure leaves a description in the thread's error information.
class TransportConnection {
public:
    virtual ~TransportConnection() = default;
    virtual HRESULT Open(const TransportValues& values) = 0;
    virtual void Close() = 0;
    // All of *length or less when stopped or timed out; *length the bytes sent.
    virtual HRESULT Send(const uint8_t* data, unsigned int* length, ComEvent* stop,
                         DWORD timeoutMs) = 0;
    // E_ABORT when stop is set; S_OK with *length bytes (possibly 0 when the
    // time ran out).
    virtual HRESULT Receive(uint8_t* data, unsigned int* length, ComEvent* stop,
                            DWORD timeoutMs, bool waitAll) = 0;
};

struct TransportDescription {
    CLSID m_Clsid;
    GUID m_PluginObjectId;
    std::string m_sPluginName;  // also the class's registered name
    std::string m_sProgId;      // versioned; the version-independent one drops ".1"
    GUID m_TransportId;
    std::string m_sTransportName;
    GUID m_PageId;
    std::string m_sPageName;
    std::vector<TransportSetting> m_Settings;
    std::function<std::unique_ptr<TransportConnection>()> m_fMakeConnection;
};

// Defined by each transport library.
const TransportDescription& ThisTransport();

// The values a setting list starts with.
TransportValues TransportDefaults(const std::vector<TransportSetting>& settings);

// Milliseconds left until a deadline; INFINITE stays INFINITE.
class TransportDeadline {
public:
    explicit TransportDeadline(DWORD timeoutMs);
    // -1 for no limit, else the milliseconds left (0 once passed), for poll().
    int PollTimeout() const;
    bool Passed() const;

private:
    bool m_bInfinite;
    int64_t m_nEndMs;
};
