#pragma once
// The strip below the configurator's tabs: the status line (the camera's
// speed and exposure) and the tab control of the common panels.

#include <QWidget>

class QLabel;
class QTabWidget;

class CCommonCntrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int ID_SPEED_TEXT = 1230;
    static constexpr int ID_EXPOSURE_TEXT = 1231;
    static constexpr int ID_TABS = 1232;

    explicit CCommonCntrl(QWidget* parent = nullptr);

    void SetSpeedText(const QString& text);
    void SetExposureText(const QString& text);
    QString SpeedText() const;
    QString ExposureText() const;
    QTabWidget* Tabs() const { return m_pTabs; }

private:
    QLabel* m_pSpeed = nullptr;
    QLabel* m_pExposure = nullptr;
    QTabWidget* m_pTabs = nullptr;
};
