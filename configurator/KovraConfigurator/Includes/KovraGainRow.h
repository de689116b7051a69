#pragma once
// One analog gain on the "Video Amp" tab: a slider of 1024 positions over the
// model's gain range, an edit with the gain in "%.2f", and the range's ends
// in "%2.0f". Pure position arithmetic in KovraGainScale, the widgets in
// KovraGainRow.
//
// Control ids: base + 1 slider, + 2 edit, + 4 and + 5 the end labels.

#include <QObject>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

struct KovraGainScale {
    static constexpr int TOP = 1023;  // the last slider position

    double m_dMin = 0.0;
    double m_dMax = 0.0;

    // The slider spans the model's range: position 0 the minimum, TOP the
    // maximum.
    double Gain(int position) const;
    // The nearest position of a gain, held to the slider.
    int Position(double gain) const;
    // What is written for a shown gain: the shown value ("%.2f") plus 0.0001,
    // so that the camera's own rounding keeps the hundredth, but never above
    // the maximum.
    double Written(double gain) const;
};

// "%.2f" of a gain.
QString KovraGainText(double gain);

class KovraGainRow : public QObject {
    Q_OBJECT
public:
    enum : int { SLIDER = 1, EDIT = 2, MIN_LABEL = 4, MAX_LABEL = 5 };

    KovraGainRow(QWidget* parent, int baseId, const QString& title);

    QGroupBox* Group() const { return m_pGroup; }
    void SetRange(double minValue, double maxValue);
    const KovraGainScale& Scale() const { return m_Scale; }
    // Shows a gain on the slider's nearest position and in the edit (no
    // signals).
    void ShowGain(double gain);
    double Gain() const { return m_dGain; }
    int Position() const { return m_Scale.Position(m_dGain); }

signals:
    // The slider let go (or moved by keys), or a gain typed inside the range.
    void GainChosen(double gain);
    // A typed gain outside the range; the row shows its gain again.
    void GainRefused(double minValue, double maxValue);

private:
    void OnEditFinished();

    QGroupBox* m_pGroup = nullptr;
    QSlider* m_pSlider = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QLabel* m_pMinLabel = nullptr;
    QLabel* m_pMaxLabel = nullptr;
    KovraGainScale m_Scale;
    double m_dGain = 0.0;
};
