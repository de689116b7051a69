#pragma once
// The "Temperature" panel of the common strip: the camera's temperature
// alarm (on or off, the degrees at which its warning is set and cleared),
// the camera's current temperature, and a status LED. The clear threshold
// stays below the set threshold. While the alarm is on its thresholds are
// fixed and the page reads the temperature periodically.

#include "KovraPanel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class KvSpinButton;

class CTabTmprt : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_ENABLE = 1800;
    static constexpr int ID_SET = 1801;    // edit; its spin button at + 1
    static constexpr int ID_CLEAR = 1803;  // edit; its spin button at + 1
    static constexpr int SPIN = 1;
    static constexpr int ID_CURRENT = 1805;
    static constexpr int ID_READ = 1806;
    static constexpr int ID_LED = 1129;

    explicit CTabTmprt(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;
    // The LED's state; its icon is the resource of the state (186, 199, 207,
    // and 198 for any other state).
    void SetLedState(int state);
    int LedResource() const;

private:
    struct Threshold {
        QLineEdit* m_pEdit = nullptr;
        KvSpinButton* m_pSpin = nullptr;
        KovraRow m_eRow;
        int64_t m_nValue = 0;
    };
    void BuildThreshold(Threshold& threshold, int id, KovraRow row);
    void ShowThreshold(Threshold& threshold, int64_t value);
    // Whether set and clear would keep the clear below the set.
    bool KeepsOrder(const Threshold& changed, int64_t value) const;
    void OnTyped(Threshold& threshold);
    void OnStepped(Threshold& threshold, int value);
    void Write(Threshold& threshold, int64_t value);
    void OnEnableClicked(bool enabled);
    void FollowEnable(bool enabled);
    void ReadTemperature();

    QCheckBox* m_pEnable = nullptr;
    Threshold m_Set;
    Threshold m_Clear;
    QLabel* m_pCurrent = nullptr;
    QLabel* m_pLed = nullptr;
    int m_nLedState = 0;
};
