#include "TerminalSettings.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <vector>

TerminalSettings TerminalSettings::Defaults() {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontInfo info(font);
    TerminalSettings settings;
    settings.m_sFontFace = info.family().left(31);
    settings.m_nFontSize = -std::max(info.pixelSize(), 1);
    settings.m_nFontWeight = 400;
    return settings;
}

QFont TerminalSettings::Font() const {
    QFont font(m_sFontFace);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(m_nFontSize < 0 ? -m_nFontSize : std::max(m_nFontSize, 8));
    font.setWeight(m_nFontWeight > 400 ? QFont::Bold : QFont::Normal);
    return font;
}

void TerminalSettingsHub::Apply(const TerminalSettings& settings) {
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
    return m_nNextToken++;
}

void TerminalSettingsHub::Forget(int token) {
    std::lock_guard lock(m_mLock);
    m_Listeners.erase(token);
}
