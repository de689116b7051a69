#pragma once
// "Select camera configuration" (dialog 159): the cameras a configuration
// file holds, to load one camera's settings without the file's network part.
// Every child element "camera" of the document's current element that has
// both a "name" and a "type" attribute is listed; names are trimmed, and an
// empty one shows as "<Unnamed configuration #n>" (n counting the unnamed
// ones from 1). A list of one entry is preselected.

#include <QDialog>
#include <vector>

#include "KvString.h"

class KvXMLDocument;
class QListWidget;

class KvConfigSelectionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ID_LIST = 1002;

    struct Entry {
        KvString m_sName;  // trimmed; empty for an unnamed camera
        KvString m_sType;
    };
    // The cameras of the document's current element, in document order.
    static std::vector<Entry> ReadEntries(KvXMLDocument& doc);

    KvConfigSelectionDialog(std::vector<Entry> entries, QWidget* parent = nullptr);
    // The chosen camera; meaningful after the dialog ended with OK.
    const Entry& GetChosen() const { return m_Chosen; }

public slots:
    void accept() override;

private:
    std::vector<Entry> m_Entries;
    QListWidget* m_pList;
    Entry m_Chosen;
};
