#pragma once
// The camera list of KvCameraRegistry::SelectCamera: the candidate kinds by
// name and vendor, the registry's preselection selected.

#include <QDialog>

#include "KvCameraRegistry.h"

class QListWidget;

class KvCameraSelectionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_LIST = 1001;

    KvCameraSelectionDialog(const KvCameraSelection& selection, QWidget* parent = nullptr);
    // The chosen position; meaningful after the dialog ended with OK.
    size_t GetChosen() const { return m_nChosen; }

public slots:
    void accept() override;

private:
    QListWidget* m_pList;
    size_t m_nChosen = 0;
};
