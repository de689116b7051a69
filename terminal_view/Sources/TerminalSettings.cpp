/*
 * Builds the terminal's font settings and hands them to views. Defaults reads the system fixed
 * font, and Effective fills a missing face or size from it. Font turns the result into a QFont.
 * The hub keeps one current copy under a mutex and calls each registered listener after Apply.
 */
#include "TerminalSettings.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <vector>

TerminalSettings TerminalSettings::Defaults() {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontInfo info(font);
    TerminalSettings settings;
    // Cut to 31 characters, the most a stored face may hold.
    settings.m_sFontFace = info.family().left(31);
    // Where the system's fixed font resolves to a proportional one, the first
    // fixed-pitch family installed keeps the columns straight.
    if (!info.fixedPitch()) {
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isFixedPitch(family)) {
                settings.m_sFontFace = family.left(31);
                break;
            }
        }
    }
    // Stored as minus the pixel height, so an 11 px system font becomes -13 and a 16 px one
    // becomes -16.
    settings.m_nFontSize = -std::max(info.pixelSize(), 13);  // readable where the stock size is tiny
    settings.m_nFontWeight = 400;
    return settings;
}

TerminalSettings TerminalSettings::Effective() const {
    TerminalSettings shown = *this;
    // Defaults queries the font database, so it only runs when a face or size is missing.
    if (m_sFontFace.isEmpty() || m_nFontSize == 0) {
        const TerminalSettings defaults = Defaults();
        if (shown.m_sFontFace.isEmpty()) {
            shown.m_sFontFace = defaults.m_sFontFace;
        }
        if (shown.m_nFontSize == 0) {
            shown.m_nFontSize = defaults.m_nFontSize;
        }
    }
    return shown;
}

QFont TerminalSettings::Font() const {
    const TerminalSettings shown = Effective();
    QFont font(shown.m_sFontFace);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // A negative size is a pixel height, so -13 gives 13 px. A positive size is also taken as
    // pixels but is never smaller than 8, so 6 gives 8.
    font.setPixelSize(shown.m_nFontSize < 0 ? -shown.m_nFontSize : std::max(shown.m_nFontSize, 8));
    font.setWeight(m_nFontWeight > 400 ? QFont::Bold : QFont::Normal);
    return font;
}

void TerminalSettingsHub::Apply(const TerminalSettings& settings) {
    // Listeners are copied out under the lock and called after it is released, so a listener may
    // call Get or Forget without locking the mutex twice.
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(m_mLock);
        m_Settings = settings;
        for (const auto& [token, listener] : m_Listeners) {
            listeners.push_back(listener);
        }
    }
    for (const auto& listener : listeners) {
        listener();
    }
}

int TerminalSettingsHub::Listen(std::function<void()> listener) {
    std::lock_guard lock(m_mLock);
    m_Listeners[m_nNextToken] = std::move(listener);
    // Tokens start at 1 and only grow, so a forgotten token is not handed out again.
    return m_nNextToken++;
}

void TerminalSettingsHub::Forget(int token) {
    std::lock_guard lock(m_mLock);
    m_Listeners.erase(token);
}
