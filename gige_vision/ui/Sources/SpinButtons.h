#pragma once
// An up and a down button beside an edit. Holding a button repeats its
// step; the end of the press is announced, so that the editor can start
// counting anew. Up and Down in the edit step the same way.

#include <QWidget>

class QLineEdit;
class QToolButton;

class SpinButtons : public QWidget {
    Q_OBJECT
public:
    SpinButtons(QLineEdit* buddy, QWidget* parent);

    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

signals:
    void Stepped(int direction);
    void PressEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* MakeButton(Qt::ArrowType arrow, int direction);
    QToolButton* m_pUp;
    QToolButton* m_pDown;
};
