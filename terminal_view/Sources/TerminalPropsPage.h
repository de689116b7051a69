#pragma once
// Dialog 103: the terminal's font, width and line wrapping. Controls carry
// their ids as object names ("ctl202").

#include <QWidget>

#include "TerminalSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class TerminalPropsPage : public QWidget {
public:
    TerminalPropsPage(QWidget* parent, const TerminalSettings& settings);
    // The settings as edited; the width held to 10..1000.
    TerminalSettings Edited() const;

private:
    void FillScripts();
    void FillSizes();
    void UpdatePreview();

    TerminalSettings m_Settings;
    QComboBox* m_pFace;
    QComboBox* m_pScript;
    QComboBox* m_pSize;
    QCheckBox* m_pBold;
    QLabel* m_pPreview;
    QSpinBox* m_pWidth;
    QCheckBox* m_pWrap;
};
