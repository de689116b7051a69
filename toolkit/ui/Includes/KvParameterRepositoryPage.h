#pragma once
// Any parameter repository as an editable property page: one row per
// parameter with its name, an editor chosen by its type and its range.
// Texts and numbers are edited as text (the repository parses and checks
// them), bools with a check box, parameters with enumeration entries with a
// list of the entries; read-only parameters are shown but cannot be edited.
// The description and the type show as the row's tool tip.
//
// Apply writes every value the user changed through SetParameter, so the
// repository's checks and hooks run as for any write; the first refusal is
// shown with the repository's error text (KvMessageBox), its editor gets the
// focus and the page stays modified. Every value is read again whenever the
// page is shown.

#include <QString>
#include <vector>

#include "KvParameterRepository.h"
#include "KvPropertyPage.h"

class QGridLayout;
class QLabel;

class KvParameterRepositoryPage : public KvPropertyPage {
    Q_OBJECT
public:
    explicit KvParameterRepositoryPage(const QString& caption, QWidget* parent = nullptr);

    // Adds the repository's parameters, only those of the group when it is
    // not empty, under the repository's name. The repository is not owned and
    // must outlive the page.
    void AddParameterRepository(KvParameterRepository& repository, const KvString& group);

    // Reads every value again; edits not yet applied are lost.
    void Refresh();
    // The editor of a parameter (a QLineEdit, QCheckBox or QComboBox): of the
    // given repository, or of the first one that has the name; null when the
    // page does not show it.
    QWidget* GetEditor(const KvParameterRepository& repository, const KvString& name) const;
    QWidget* GetEditor(const KvString& name) const;

    // Writes the changed values; false after a refusal.
    bool WriteValues();

    bool OnSetActive() override;
    bool OnApply() override;

private:
    struct Row {
        KvParameterRepository* m_pRepository = nullptr;
        KvString m_sName;
        QWidget* m_pEditor = nullptr;
        KvString m_sShown;  // the value as last read
    };

    void AddRow(KvParameterRepository& repository, const KvParameterInfo& info);
    QWidget* MakeEditor(const KvParameterInfo& info);
    void Show(Row& row);
    static KvString EditorText(const QWidget* editor);

    QGridLayout* m_pGrid;
    std::vector<Row> m_Rows;
};
