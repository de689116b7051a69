#pragma once
// The property pages of the decoder cameras, as a program's camera sheet
// shows them. The TVP5145 camera has an input page and an image page whose
// lists are named as the camera's settings mean them; the SAA711x camera has
// one page for the channel it shows. Each page takes its values from the
// camera when built and hands them back on the sheet's Apply. Every control
// is named after the setting it holds (QObject::objectName).

#include <QWidget>

#include "KvVideoDecoder.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class KvVideoDecoderSAA;

class KvVideoDecoderInputPage : public QWidget {
public:
    explicit KvVideoDecoderInputPage(const KvVideoDecoder& camera, QWidget* parent = nullptr);
    KvVideoDecoderInputPageValues Values() const;

private:
    QComboBox* m_pSource;
    QComboBox* m_pMode;
    QComboBox* m_pOperatingMode;
};

class KvVideoDecoderImagePage : public QWidget {
public:
    explicit KvVideoDecoderImagePage(const KvVideoDecoder& camera, QWidget* parent = nullptr);
    KvVideoDecoderImagePageValues Values() const;

private:
    QCheckBox* m_pAutoCropping;
    QComboBox* m_pColorKiller;
    QSpinBox* m_pThreshold;
    QComboBox* m_pLuminanceFilter;
    QComboBox* m_pTrapFilter;
    QComboBox* m_pPeakingGain;
    QSpinBox* m_pBrightness;
    QSpinBox* m_pSaturation;
    QSpinBox* m_pHue;
    QSpinBox* m_pContrast;
};

class KvVideoDecoderSAAPage : public QWidget {
public:
    explicit KvVideoDecoderSAAPage(KvVideoDecoderSAA& camera, QWidget* parent = nullptr);
    // Writes the page into the camera's channel it shows; the first refusal
    // is returned (the camera's record tells why).
    KvResult Apply();

private:
    // Shows the camera's values of the chosen channel.
    void Load();

    KvVideoDecoderSAA& m_Camera;
    QComboBox* m_pChannel;
    QComboBox* m_pSource;
    QSpinBox* m_pBrightness;
    QSpinBox* m_pContrast;
    QSpinBox* m_pSaturation;
    QSpinBox* m_pHue;
    QCheckBox* m_pImmediate;
    std::vector<QCheckBox*> m_SwitchInputs;
};
