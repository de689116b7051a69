#pragma once
// The "Trigger" tab: what triggers the camera (nothing, the camera-control
// line, an external signal through the device's I/O look-up table), how a
// trigger exposes (mode, pulse width, edge), and how many frames and which
// first-frame exposures follow it. The I/O program follows the trigger: an
// external trigger runs through the chosen delay, the others need none.

#include "KovraPanel.h"

class KovraChoiceGroup;
class KovraValueRow;
class QComboBox;

class CTabTrigger : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_TRIGGER = 1500;   // "Off", "CC", "External"
    static constexpr int ID_DELAY = 1505;     // "None", "Programmable", "Encoder"
    static constexpr int ID_MODE = 1510;      // "Standard", "Fast", "Double"
    static constexpr int ID_EXPOSURE = 1515;  // "Camera", "Pulse Width"
    static constexpr int ID_EDGE = 1520;      // "Rising Edge", "Falling Edge"
    static constexpr int ID_DURATION = 1530;  // a value row
    static constexpr int ID_PRE_STANDARD = 1540;
    static constexpr int ID_PRE_DOUBLE = 1550;
    static constexpr int ID_TEST_POINT = 1560;  // hidden

    // "Trigger Type" and the I/O programs of the delays.
    static constexpr int TRIGGER_OFF = 0;
    static constexpr int TRIGGER_EXTERNAL = 1;
    static constexpr int TRIGGER_CC = 2;
    static constexpr int PROGRAM_NONE = 0;
    static constexpr int PROGRAM_PROGRAMMABLE = 1;
    static constexpr int PROGRAM_ENCODER = 2;
    static constexpr int PROGRAM_DIRECT = 3;

    explicit CTabTrigger(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;

private:
    void SetLimits();
    void WriteTrigger(int type);
    void WriteDelay(int program);
    void WriteMode(int mode);

    KovraChoiceGroup* m_pTrigger = nullptr;
    KovraChoiceGroup* m_pDelay = nullptr;
    KovraChoiceGroup* m_pMode = nullptr;
    KovraChoiceGroup* m_pExposure = nullptr;
    KovraChoiceGroup* m_pEdge = nullptr;
    KovraValueRow* m_pDuration = nullptr;
    KovraValueRow* m_pPreStandard = nullptr;
    KovraValueRow* m_pPreDouble = nullptr;
    QComboBox* m_pTestPoint = nullptr;
};
