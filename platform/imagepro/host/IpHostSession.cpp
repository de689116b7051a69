/*
 * Runs script lines against a loaded driver, printing each line, each entry's result and each
 * message box to one stream. While a session exists it answers message boxes: from a queue filled
 * by Answer lines, or with the box's default button when the queue is empty. Introduce sends the
 * host window and ini path to the driver; Run splits each line into an entry name and its words
 * and dispatches through IpFindHostEntry. Report records whether any entry has failed.
 */
#include "IpHostSession.h"

#include <ostream>

#include "KvMessageBox.h"

namespace {

const char* ButtonName(int button) {
    switch (button) {
        case KvID::OK:
            return "Ok";
        case KvID::CANCEL:
            return "Cancel";
        case KvID::YES:
            return "Yes";
        case KvID::NO:
            return "No";
        default:
            // Unknown button ids print as ?.
            return "?";
    }
}

}  // namespace

IpHostSession::IpHostSession(const IpDriverExports& driver, IpHostSettings settings,
                             std::ostream& out)
    : m_Driver(driver), m_Settings(std::move(settings)), m_Out(out) {
    // The handler captures this; the destructor installs an empty handler so no box reaches a
    // destroyed session.
    KvSetMessageBoxHandler(
        [this](const KvMessageBoxRequest& request) { return AnswerBox(request); });
}

IpHostSession::~IpHostSession() {
    KvSetMessageBoxHandler({});
}

int IpHostSession::AnswerBox(const KvMessageBoxRequest& request) {
    const std::vector<int> buttons = request.Buttons();
    // Queued answers are used in order, one per box; e.g. after Answer No then Answer Yes, the
    // next two boxes get No and then Yes.
    int answer = request.DefaultButton();
    if (!m_Answers.empty()) {
        answer = m_Answers.front();
        m_Answers.pop_front();
    }
    m_Out << "  box \"" << request.m_sCaption.str() << "\": " << request.m_sText.str() << " [";
    for (size_t i = 0; i < buttons.size(); ++i) {
        m_Out << (i ? " " : "") << ButtonName(buttons[i]);
    }
    m_Out << "] -> " << ButtonName(answer) << std::endl;
    return answer;
}

void IpHostSession::Introduce() {
    m_Out << "> AcqControl 33 (host window)" << std::endl;
    // Both setup calls are reported but never counted as failures.
    Report("AcqControl", m_Driver.AcqControl(IpControl::HOST_WINDOW, 0, Window()), false);
    m_Out << "> AcqControl 69 (ini file " << m_Settings.m_sIniPath << ")" << std::endl;
    Report("AcqControl",
           m_Driver.AcqControl(IpControl::INI_PATH, 0,
                               const_cast<char*>(m_Settings.m_sIniPath.c_str())),
           false);
}

bool IpHostSession::Run(const IpScriptLine& line) {
    m_Out << "> " << line.m_sText << std::endl;
    // The line must hold at least one word, since front() is read without a check.
    const std::string& name = line.m_Words.front();
    const std::vector<std::string> args(line.m_Words.begin() + 1, line.m_Words.end());
    std::string error;
    // Answer only queues a reply for a later box, so it is handled here instead of in the entry
    // table.
    if (name == "Answer") {
        static const std::pair<const char*, int> answers[] = {
            {"Yes", KvID::YES}, {"No", KvID::NO}, {"Ok", KvID::OK}, {"Cancel", KvID::CANCEL}};
        for (const auto& [word, answer] : answers) {
            if (args.size() == 1 && args[0] == word) {
                QueueAnswer(answer);
                return true;
            }
        }
        error = "Answer takes one of Yes, No, Ok, Cancel";
    } else if (const IpHostEntry entry = IpFindHostEntry(name)) {
        // A handler returns false only for bad words; then its error is printed with the line
        // number.
        if (entry(*this, args, error)) {
            return true;
        }
    } else {
        error = "no entry " + name;
    }
    m_Out << "line " << line.m_nNumber << ": " << error << std::endl;
    return false;
}

std::string IpHostSession::OutputPath(const std::string& name) const {
    // Absolute names, or an empty output folder, leave the name as given; e.g. shot.tif with
    // folder out becomes out/shot.tif.
    const std::filesystem::path path(name);
    return path.is_absolute() || m_Settings.m_OutputFolder.empty()
               ? name
               : (m_Settings.m_OutputFolder / path).string();
}

void IpHostSession::Report(const std::string& entry, int64_t result, bool failed) {
    m_Out << entry << " = " << result << (failed ? " failed" : "") << std::endl;
    // Failure is sticky: once set, later successes do not clear it.
    m_bAnyFailed = m_bAnyFailed || failed;
}
