#pragma once
// The "Pixel Format" tab of the common strip: the camera's readout taps and
// the pixel format of its frames (bit depth, gray or Bayer samples, packed
// or normalized). Both are base parameters of the camera object, which
// sends the camera its "sdm" and "sbd" lines when they change.

#include "KovraPanel.h"
#include "KovraPixelChoice.h"

class KovraChoiceGroup;
class QCheckBox;

class CTabPixFormat : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_TAPS = 1600;        // "Single tap", "Dual tap"
    static constexpr int ID_BIT_DEPTH = 1610;   // " 8 Bits", "10 Bits", "12 Bits"
    static constexpr int ID_PIXEL_TYPE = 1620;  // "Grayscale", "Bayer"
    static constexpr int ID_PACKED = 1630;

    explicit CTabPixFormat(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;

private:
    void ShowChoice(const KovraPixelChoice& choice);
    void WriteTaps(int taps);
    void WritePixelType();

    KovraChoiceGroup* m_pTaps = nullptr;
    KovraChoiceGroup* m_pBitDepth = nullptr;
    KovraChoiceGroup* m_pPixelType = nullptr;
    QCheckBox* m_pPacked = nullptr;
};
