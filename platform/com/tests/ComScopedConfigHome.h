#pragma once
// Points XDG_CONFIG_HOME at a fresh folder for the life of the object, so
// registrations and settings written by a test stay out of the user's own.
#include <cstdlib>
#include <filesystem>
#include <string>

class ComScopedConfigHome {
public:
    ComScopedConfigHome() {
        char folder[] = "/tmp/kvcomXXXXXX";
        m_sPath = mkdtemp(folder);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            m_sOld = old;
            m_bHadOld = true;
        }
        setenv("XDG_CONFIG_HOME", m_sPath.c_str(), 1);
    }
    ~ComScopedConfigHome() {
        m_bHadOld ? setenv("XDG_CONFIG_HOME", m_sOld.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_sPath, ignored);
    }
    ComScopedConfigHome(const ComScopedConfigHome&) = delete;
    ComScopedConfigHome& operator=(const ComScopedConfigHome&) = delete;
    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
    std::string m_sOld;
    bool m_bHadOld = false;
};
