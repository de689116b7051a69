#pragma once
// An up-down control beside an edit (its buddy): its arrows step the whole
// number in the edit within a range. The edit stays an edit, so a number
// outside the range can still be typed and is refused where the page checks
// its data.

#include <QWidget>

class QLineEdit;

class KvSpinButton : public QWidget {
    Q_OBJECT
public:
    KvSpinButton(QLineEdit* buddy, int minimum, int maximum, QWidget* parent);

    void SetRange(int minimum, int maximum);
    // One step up (+1) or down (-1) from the edit's number, kept in the
    // range; an edit that holds no number starts from the minimum.
    void Step(int steps);

signals:
    // The arrows put this number into the edit; a page that writes at once
    // takes it from here (an edit's own "editing finished" does not come).
    void Stepped(int value);

private:
    QLineEdit* m_pBuddy;
    int m_nMinimum;
    int m_nMaximum;
};
