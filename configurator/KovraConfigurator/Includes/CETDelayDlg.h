#pragma once
// "Ext. Trigger Delay": the delay of the external trigger, either the
// programmable delay in microseconds (CETProgDelayDlg) or the encoder delay
// in encoder ticks (CETEncDelayDlg), with a spin button that steps by one.

#include <QWidget>
#include <cstdint>

class KovraTimingTarget;
class QLineEdit;

class CETDelayDlg : public QWidget {
    Q_OBJECT
public:
    enum : int { ID_DELAY = 1440, ID_UP = 1441, ID_DOWN = 1442, ID_APPLY = 1443 };

    void SetTarget(KovraTimingTarget* target) { m_pTarget = target; }
    void Load();
    bool Apply();
    uint64_t Value() const { return m_nValue; }

signals:
    void Failed(const QString& text);

protected:
    CETDelayDlg(const QString& unit, uint64_t maximum, QWidget* parent);
    virtual int Read(KovraTimingTarget& target, uint64_t& value) = 0;
    virtual int Write(KovraTimingTarget& target, uint64_t value) = 0;

private:
    void Show();

    KovraTimingTarget* m_pTarget = nullptr;
    QLineEdit* m_pDelay = nullptr;
    uint64_t m_nValue = 0;
    const uint64_t m_nMaximum;
};

class CETProgDelayDlg : public CETDelayDlg {
    Q_OBJECT
public:
    explicit CETProgDelayDlg(QWidget* parent = nullptr);

protected:
    int Read(KovraTimingTarget& target, uint64_t& value) override;
    int Write(KovraTimingTarget& target, uint64_t value) override;
};

class CETEncDelayDlg : public CETDelayDlg {
    Q_OBJECT
public:
    explicit CETEncDelayDlg(QWidget* parent = nullptr);

protected:
    int Read(KovraTimingTarget& target, uint64_t& value) override;
    int Write(KovraTimingTarget& target, uint64_t value) override;
};
