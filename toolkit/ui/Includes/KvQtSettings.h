#pragma once
// The toolkit's settings interface (KvSettings.h) on QSettings, in INI format
// under the per-user configuration folder (the XDG one:
// $XDG_CONFIG_HOME/<company>/<program>.ini), so the program's own settings and
// those its libraries read or write go to one file through one writer.
// Section and key names compare without regard to case, as the interface
// promises: an existing key keeps the spelling it has in the file.

#include <QSettings>
#include <memory>
#include <mutex>

#include "KvSettings.h"

class KvQtSettings : public KvSettings {
public:
    KvQtSettings(std::string_view company, std::string_view program);

    int64_t GetInt(std::string_view section, std::string_view key,
                   int64_t defaultValue) const override;
    KvString GetString(std::string_view section, std::string_view key,
                       std::string_view defaultValue = {}) const override;
    bool Contains(std::string_view section, std::string_view key) const override;
    void SetInt(std::string_view section, std::string_view key, int64_t value) override;
    void SetString(std::string_view section, std::string_view key, std::string_view value) override;
    void Remove(std::string_view section, std::string_view key) override;
    KvResult Flush() override;

    QString GetPath() const;

private:
    // The key as the file spells it ("Section/Key", or "Key" in the empty
    // section); the name as given when the file has none.
    QString FindKey(std::string_view section, std::string_view key) const;

    mutable std::mutex m_mLock;
    std::unique_ptr<QSettings> m_pSettings;
};

// Makes KvOpenSettings answer with KvQtSettings in this process.
void KvUseQtSettings();
