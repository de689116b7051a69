/*
 * Backs the toolkit's settings interface with a QSettings INI file in the user scope, named after
 * the company and the program. Every read and write takes the mutex, then resolves section and key
 * against what the file already holds, ignoring case, so differently spelled names reach one entry
 * and a new name is stored as given. Flush writes to disk and turns the QSettings status into a
 * KvCode. KvUseQtSettings installs a factory so that settings opened afterwards are objects of
 * this class.
 */
#include "KvQtSettings.h"

namespace {

// Passes the length explicitly, so the view need not be null-terminated.
QString Qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

KvQtSettings::KvQtSettings(std::string_view company, std::string_view program)
    : m_pSettings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                              Qs(company), Qs(program))) {}

// Caller must hold m_mLock: beginGroup and endGroup change the group state of the shared QSettings
// object. Example: the file holds group "KvFrameSavingDlg" with key "Location0"; section
// "kvframesavingdlg" and key "LOCATION0" yield "KvFrameSavingDlg/Location0". An empty section
// searches the top-level keys and returns no prefix. The first match wins when two existing names
// differ only in case.
QString KvQtSettings::FindKey(std::string_view section, std::string_view key) const {
    const QString wantedSection = Qs(section);
    const QString wantedKey = Qs(key);
    QString group;
    if (!wantedSection.isEmpty()) {
        group = wantedSection;
        for (const QString& existing : m_pSettings->childGroups()) {
            if (existing.compare(wantedSection, Qt::CaseInsensitive) == 0) {
                group = existing;
                break;
            }
        }
        // Entering the group makes childKeys list that group's keys; endGroup below restores the
        // root, so the returned full path is resolved from there.
        m_pSettings->beginGroup(group);
    }
    QString found = wantedKey;
    for (const QString& existing : m_pSettings->childKeys()) {
        if (existing.compare(wantedKey, Qt::CaseInsensitive) == 0) {
            found = existing;
            break;
        }
    }
    if (!wantedSection.isEmpty()) {
        m_pSettings->endGroup();
        return group + QLatin1Char('/') + found;
    }
    return found;
}

int64_t KvQtSettings::GetInt(std::string_view section, std::string_view key,
                             int64_t defaultValue) const {
    std::lock_guard lock(m_mLock);
    bool ok = false;
    // The conversion fails for a missing entry or text such as "abc", and both give defaultValue.
    const qlonglong value = m_pSettings->value(FindKey(section, key)).toLongLong(&ok);
    return ok ? value : defaultValue;
}

KvString KvQtSettings::GetString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    std::lock_guard lock(m_mLock);
    const QVariant value = m_pSettings->value(FindKey(section, key));
    // Only a missing entry is invalid; a stored number still comes back as its text.
    return value.isValid() ? KvString(value.toString().toStdString()) : KvString(defaultValue);
}

bool KvQtSettings::Contains(std::string_view section, std::string_view key) const {
    std::lock_guard lock(m_mLock);
    return m_pSettings->contains(FindKey(section, key));
}

void KvQtSettings::SetInt(std::string_view section, std::string_view key, int64_t value) {
    std::lock_guard lock(m_mLock);
    m_pSettings->setValue(FindKey(section, key), static_cast<qlonglong>(value));
}

void KvQtSettings::SetString(std::string_view section, std::string_view key,
                             std::string_view value) {
    std::lock_guard lock(m_mLock);
    m_pSettings->setValue(FindKey(section, key), Qs(value));
}

void KvQtSettings::Remove(std::string_view section, std::string_view key) {
    std::lock_guard lock(m_mLock);
    m_pSettings->remove(FindKey(section, key));
}

KvResult KvQtSettings::Flush() {
    std::lock_guard lock(m_mLock);
    m_pSettings->sync();
    // AccessError means the file could not be written; FormatError and any other status become
    // GENERIC.
    switch (m_pSettings->status()) {
        case QSettings::NoError:
            return KvCode::OK;
        case QSettings::AccessError:
            return KvCode::CANNOT_CREATE;
        default:
            return KvCode::GENERIC;
    }
}

QString KvQtSettings::GetPath() const {
    std::lock_guard lock(m_mLock);
    return m_pSettings->fileName();
}

// Settings opened after this call are Qt-backed.
void KvUseQtSettings() {
    KvSetSettingsFactory([](std::string_view company, std::string_view program) {
        return std::make_unique<KvQtSettings>(company, program);
    });
}
