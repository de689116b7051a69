#pragma once
// The "Video Amp" tab: the analog offset and gain of each of the camera's two
// taps. With "Link Gain" the two gains keep the distance they had when the
// link was made: moving one moves the other, each held to its own slider.
// A camera that reads out with one tap shows its second tap's defaults.

#include <array>

#include "KovraPanel.h"

class KovraGainRow;
class KovraValueRow;
class QCheckBox;

class CTabVidAmpl : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_OFFSET1 = 1700;  // value rows with spin buttons
    static constexpr int ID_OFFSET2 = 1710;
    static constexpr int ID_GAIN1 = 1720;  // gain rows
    static constexpr int ID_GAIN2 = 1730;
    static constexpr int ID_LINK_GAIN = 1740;

    explicit CTabVidAmpl(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;
    // "gao 0", "gao 1", "gao 2" (offsets), "gag 0", "gag 1", "gag 2" (gains);
    // the "0" forms carry both taps.
    void ShowTerminalValue(const std::string& mnemonic, const std::string& value) override;

private:
    // Whether the camera's second tap is read; a model that reads out with
    // one tap only shows the defaults of its second.
    bool ReadsSecondTap() const;
    void OnGainChosen(size_t tap, double gain);
    void OnLinkClicked(bool linked);

    std::array<KovraValueRow*, 2> m_Offsets{};
    std::array<KovraGainRow*, 2> m_Gains{};
    QCheckBox* m_pLink = nullptr;
    // Channel 2's slider position minus channel 1's, taken when linked.
    int m_nLinkDifference = 0;
};
