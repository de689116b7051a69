#pragma once
// One run of the host: the loaded driver, the settings the program was
// started with, and the calls of a script made one line after another.

#include <deque>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include <memory>

#include "IpDriverModule.h"
#include "IpScriptReader.h"
#include "IpSurface.h"

struct IpHostSettings {
    std::string m_sIniPath;
    std::filesystem::path m_OutputFolder;
    std::istream* m_pPauseInput = nullptr;  // where a pause waits for a line
};

class IpHostSession {
public:
    IpHostSession(const IpDriverExports& driver, IpHostSettings settings, std::ostream& out);
    ~IpHostSession();
    IpHostSession(const IpHostSession&) = delete;
    IpHostSession& operator=(const IpHostSession&) = delete;

    // What the host tells a driver once it is loaded: its window and its ini file.
    void Introduce();
    // Runs one line; false when the line itself is wrong (the message is
    // printed), which ends the script.
    bool Run(const IpScriptLine& line);
    // Whether any call failed so far.
    bool AnyFailed() const { return m_bAnyFailed; }

    // For the entries (IpHostCalls.cpp).
    const IpDriverExports& Driver() const { return m_Driver; }
    const IpHostSettings& Settings() const { return m_Settings; }
    std::ostream& Out() { return m_Out; }
    void* Window() { return &m_nWindow; }
    std::string OutputPath(const std::string& name) const;
    // Prints the result line of a call and counts a failure.
    void Report(const std::string& entry, int64_t result, bool failed);
    void QueueAnswer(int answer) { m_Answers.push_back(answer); }
    // The surface the live preview paints into, while it is open.
    std::unique_ptr<IpSurface>& PreviewSurface() { return m_pSurface; }

private:
    int AnswerBox(const struct KvMessageBoxRequest& request);

    const IpDriverExports& m_Driver;
    IpHostSettings m_Settings;
    std::ostream& m_Out;
    std::deque<int> m_Answers;
    bool m_bAnyFailed = false;
    int m_nWindow = 0;  // its address is the host window's handle
    std::unique_ptr<IpSurface> m_pSurface;
};

// The entries a script line may name, each given the line's words after the
// name; false when the words do not fit the entry (error says why).
using IpHostEntry = bool (*)(IpHostSession& session, const std::vector<std::string>& args,
                             std::string& error);
IpHostEntry IpFindHostEntry(const std::string& name);
