#pragma once
// The terminal's display settings, shared by the plug-in object with every
// view and page it made. Views listen: after a page applies new settings
// each view re-creates its font and shows the history again.

#include <QFont>
#include <QString>
#include <functional>
#include <map>
#include <mutex>

struct TerminalSettings {
    bool m_bWrapLines = false;
    uint32_t m_nTerminalWidth = 80;  // characters
    QString m_sFontFace;             // at most 31 characters
    uint8_t m_nFontScript = 0;       // the face's writing system
    int32_t m_nFontSize = 0;         // minus the pixel height
    int32_t m_nFontWeight = 400;

    // The system's fixed-pitch font.
    static TerminalSettings Defaults();
    // What is shown for settings that store no face or size (0): the default
    // font's; the stored values stay as they are.
    TerminalSettings Effective() const;
    QFont Font() const;
};

class TerminalSettingsHub {
public:
    TerminalSettingsHub() : m_Settings(TerminalSettings::Defaults()) {}
    TerminalSettings Get() const {
        std::lock_guard lock(m_mLock);
        return m_Settings;
    }
    // Stores and tells every listener.
    void Apply(const TerminalSettings& settings);
    // Stores without telling (a project being loaded).
    void Set(const TerminalSettings& settings) {
        std::lock_guard lock(m_mLock);
        m_Settings = settings;
    }
    int Listen(std::function<void()> listener);
    void Forget(int token);

private:
    mutable std::mutex m_mLock;
    TerminalSettings m_Settings;
    std::map<int, std::function<void()>> m_Listeners;
    int m_nNextToken = 1;
};
