#pragma once
// The editor of an enumeration: the entries that are implemented and
// available, each with its value, and the current one selected.

#include <vector>

#include "ValWnd.h"

class QComboBox;

class ValEnumWnd : public ValWndOf<GenApi::IEnumeration> {
public:
    enum Control { VALUE = 1058 };
    static constexpr const char* NO_MATCH_TEXT =
        "Could not match read value with known enumeration entries";

    explicit ValEnumWnd(QWidget* parent);
    QWidget* GetValueControl() const override;

protected:
    QString RefreshValue(GenApi::EAccessMode mode) override;
    bool ApplyValue() override;

private:
    struct Entry {
        QString m_sName;
        int64_t m_nValue;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> AvailableEntries();
    void ShowEntries(const std::vector<Entry>& entries);

    QComboBox* m_pList;
    QPushButton* m_pApply;
    std::vector<Entry> m_Shown;
};
