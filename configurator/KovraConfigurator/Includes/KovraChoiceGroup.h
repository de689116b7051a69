#pragma once
// A group of radio buttons for one coded setting: each button stands for a
// value, the group shows the camera's value and tells which one the user
// chose. The buttons' control ids run from the base id in the order given.

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QWidget;

class KovraChoiceGroup : public QObject {
    Q_OBJECT
public:
    // choices: each button's caption and value, in their order.
    KovraChoiceGroup(QWidget* parent, int baseId, const QString& title,
                     const std::vector<std::pair<QString, int>>& choices);

    QGroupBox* Group() const { return m_pGroup; }
    QAbstractButton* Button(int value) const;
    // Checks the button of the value (no signal); a value without a button
    // leaves none checked.
    void Select(int value);
    // The checked button's value; -1 when none is.
    int Selected() const;

signals:
    void Chosen(int value);

private:
    QGroupBox* m_pGroup = nullptr;
    QButtonGroup* m_pButtons = nullptr;
};
