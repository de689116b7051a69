#pragma once
// The simulated GigE Vision camera served on one loopback address for the
// length of a test, a configuration entry that reaches it, and small helpers.
// Each test uses its own address (127.0.0.160 to .179) so that ctest can run
// them side by side.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "KvConfig.h"
#include "KvGigEVisionDevice.h"
#include "SimGenICamFile.h"
#include "SimUdpFrontEnd.h"

struct GigEVisionTestCamera {
    explicit GigEVisionTestCamera(const std::string& address, SimGigEOptions options = {})
        : m_sAddress(address), m_Device(WithIp(options, address)), m_FrontEnd(m_Device) {
        std::string error;
        EXPECT_TRUE(m_FrontEnd.Start(address, Gvcp::PORT, error)) << error;
        EXPECT_EQ(m_Config.AddDevice(), KvCode::OK);
        m_Config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + address + "]"));
        m_Config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{200});
        m_Config.SetParameter(KvConfigParam::RETRY_COUNT, int64_t{2});
    }

    static SimGigEOptions WithIp(SimGigEOptions options, const std::string& address) {
        options.m_Identity.m_nIp = *Gvcp::ParseIp(address);
        return options;
    }

    std::string m_sAddress;
    SimGigEDevice m_Device;
    SimUdpFrontEnd m_FrontEnd;
    KvConfig m_Config;
};

inline KvString TextParam(const KvParameterRepository& r, uint32_t id) {
    KvString value;
    r.GetParameter(id, value);
    return value;
}

inline int64_t IntParam(const KvParameterRepository& r, uint32_t id) {
    int64_t value = -1;
    r.GetParameter(id, value);
    return value;
}

inline KvResult ErrorCode(const KvErrorInterface& e, std::string* message = nullptr) {
    KvErrorInfo info;
    const KvResult code = e.GetErrorInfo(&info);
    if (message) {
        *message = info.m_sMessage.str();
    }
    return code;
}

// A folder of its own below the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvgev-XXXXXX").string();
        m_Path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string File(const std::string& name, std::string_view content) const {
        const std::string path = (m_Path / name).string();
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }
    std::string Path(const std::string& name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The simulated camera's own XML with one text replaced.
inline std::string SimXmlWith(std::string_view from, std::string_view to) {
    std::string xml(SimGenICamXml());
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        xml.replace(at, from.size(), to);
    }
    return xml;
}
