#pragma once
// "CC Pulse Generator": width, delay and granularity of the camera-control
// pulse train in nanoseconds, with the device's cycle counts and limits
// beside them, the number of pulses or a continuous train, and Start/Stop.

#include <QTimer>
#include <QWidget>

#include "KovraPulseSettings.h"

class KovraTimingTarget;
class QLabel;
class QLineEdit;
class QRadioButton;

class CPulseGenDlg : public QWidget {
    Q_OBJECT
public:
    enum : int {
        ID_WIDTH = 1400,
        ID_DELAY = 1401,
        ID_GRANULARITY = 1402,
        ID_PULSES = 1403,
        ID_CONTINUOUS = 1404,
        ID_SEND_ONLY = 1405,
        ID_WIDTH_UP = 1406,
        ID_WIDTH_DOWN = 1407,
        ID_DELAY_UP = 1408,
        ID_DELAY_DOWN = 1409,
        ID_GRANULARITY_UP = 1410,
        ID_GRANULARITY_DOWN = 1411,
        ID_WIDTH_CYCLES = 1420,
        ID_DELAY_CYCLES = 1421,
        ID_PERIOD = 1422,
        ID_PERIOD_CYCLES = 1423,
        ID_FREQUENCY = 1424,
        ID_GRANULARITY_TEXT = 1425,
        ID_STATUS = 1426,
        ID_START = 1430,
        ID_STOP = 1431,
        ID_APPLY = 1432,
    };
    static constexpr int STATUS_PERIOD_MS = 1000;

    explicit CPulseGenDlg(QWidget* parent = nullptr);

    // The target the dialog works on (not owned); null: nothing to work on.
    void SetTarget(KovraTimingTarget* target) { m_pTarget = target; }
    // Reads the generator from the target into the controls.
    void Load();
    // Validates the edits and writes the generator; false when the target
    // refused (its text is in the target).
    bool Apply();
    const KovraPulseSettings& Settings() const { return m_Settings; }

signals:
    void Failed(const QString& text);

private:
    void ReadEdits();
    void ShowAll();
    void ShowStatus();
    void Step(uint64_t KovraPulseSettings::*field, int64_t blocks);
    void OnStart();
    void OnStop();

    KovraTimingTarget* m_pTarget = nullptr;
    KovraPulseSettings m_Settings;
    QLineEdit* m_pWidth = nullptr;
    QLineEdit* m_pDelay = nullptr;
    QLineEdit* m_pGranularity = nullptr;
    QLineEdit* m_pPulses = nullptr;
    QRadioButton* m_pContinuous = nullptr;
    QRadioButton* m_pSendOnly = nullptr;
    QLabel* m_pWidthCycles = nullptr;
    QLabel* m_pDelayCycles = nullptr;
    QLabel* m_pPeriod = nullptr;
    QLabel* m_pPeriodCycles = nullptr;
    QLabel* m_pFrequency = nullptr;
    QLabel* m_pGranularityText = nullptr;
    QLabel* m_pStatus = nullptr;
    QTimer m_StatusTimer;
};
