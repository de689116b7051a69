#pragma once
// One setting on a panel: an optional enable check box, a slider, an edit
// field, a value text with its unit and the slider's end labels. The row
// keeps slider, edit and text in step; the panel decides what is written.
//
// Control ids: base + 0 check box, + 1 slider, + 2 edit, + 3 value text,
// + 4 and + 5 the end labels, + 6 the spin button (rows that have one).

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class KvSpinButton;
class QWidget;

struct KovraRowScale {
    std::function<int(int64_t)> m_Position;
    std::function<int64_t(int)> m_Value;
    int m_nMinPosition = 0;
    int m_nMaxPosition = 0;
    int m_nPageStep = 10;
};

// The slider scales of the panels (KovraSliderScale.h): a position per value
// on a linear slider, the logarithmic scale of times in microseconds, the
// decade scale of rates and periods.
KovraRowScale KovraLinearRowScale(int64_t minValue, int64_t maxValue, int pageStep);
KovraRowScale KovraLogRowScale(int64_t minValue, int64_t maxValue);
KovraRowScale KovraDecadeRowScale(int64_t minValue, int64_t maxValue);

class KovraValueRow : public QObject {
    Q_OBJECT
public:
    enum : int {
        CHECK = 0,
        SLIDER = 1,
        EDIT = 2,
        TEXT = 3,
        MIN_LABEL = 4,
        MAX_LABEL = 5,
        SPIN = 6
    };

    // title: the group's caption; enableText empty: no check box.
    KovraValueRow(QWidget* parent, int baseId, const QString& title, const QString& enableText);

    QGroupBox* Group() const { return m_pGroup; }
    QCheckBox* Check() const { return m_pCheck; }
    // Adds the spin button beside the edit: a step of one, written at once.
    void AddSpin();

    // The limits, the scale, the value text and the end labels.
    void SetRange(int64_t minValue, int64_t maxValue, const KovraRowScale& scale,
                  std::function<QString(int64_t)> valueText, const QString& minLabel,
                  const QString& maxLabel);
    int64_t Minimum() const { return m_nMin; }
    int64_t Maximum() const { return m_nMax; }

    // Shows a value in slider, edit and text (no signals).
    void Show(int64_t value);
    int64_t Value() const { return m_nValue; }
    void SetChecked(bool checked);
    // The slider, edit and text follow the enable.
    void SetValueEnabled(bool enabled);

signals:
    void EnableClicked(bool checked);
    // A value the user chose: slider released (or moved by keys), or an edit
    // left with a number inside the limits.
    void ValueChosen(int64_t value);
    // An edit left with a number outside the limits: the row shows the
    // previous value again.
    void ValueRefused(int64_t minValue, int64_t maxValue);

private:
    void OnSliderMoved(int position);
    void OnSliderValue(int position);
    void OnEditFinished();

    QGroupBox* m_pGroup = nullptr;
    QCheckBox* m_pCheck = nullptr;
    QSlider* m_pSlider = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QLabel* m_pText = nullptr;
    QLabel* m_pMinLabel = nullptr;
    QLabel* m_pMaxLabel = nullptr;
    KvSpinButton* m_pSpin = nullptr;
    KovraRowScale m_Scale;
    std::function<QString(int64_t)> m_ValueText;
    int m_nBaseId = 0;
    int64_t m_nMin = 0;
    int64_t m_nMax = 0;
    int64_t m_nValue = 0;
};
