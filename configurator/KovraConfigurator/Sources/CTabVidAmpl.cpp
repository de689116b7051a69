/*
 * Builds the video-amplifier tab: for each of two taps, an offset value row with a spin box and a
 * gain row, plus a Link Gain box. Refresh sets the ranges from the model. It reads tap 0 always
 * and tap 1 only where ReadsSecondTap allows, otherwise showing the model's defaults, and it
 * disables the second tap and the link on one-tap models. While linked, choosing one gain moves
 * the other by a slider difference stored at link time and writes both. ShowTerminalValue parses
 * gao and gag replies into the rows.
 */
#include "CTabVidAmpl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <algorithm>
#include <cstdio>

#include "KovraGainRow.h"
#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"
#include "KvUiIds.h"

namespace {

// These arrays are indexed by tap, 0 or 1, in step with m_Offsets and m_Gains.
constexpr std::array<KovraRow, 2> OFFSET_ROWS{KovraRow::CHANNEL1_OFFSET, KovraRow::CHANNEL2_OFFSET};
constexpr std::array<KovraRow, 2> GAIN_ROWS{KovraRow::CHANNEL1_GAIN, KovraRow::CHANNEL2_GAIN};

// The values read from a tap command's answer: the "0" forms carry both
// taps, the "1" and "2" forms their own.
template <typename T, typename Show>
void ShowTaps(char tap, int read, const T (&values)[2], Show show) {
    // Tap '0' with "10 12" shows 10 on tap 0 and 12 on tap 1, and tap '2' with "7" shows 7 on tap
    // 1. A '0' reply holding only one number shows nothing.
    if (tap == '0' && read == 2) {
        show(0, values[0]);
        show(1, values[1]);
    } else if ((tap == '1' || tap == '2') && read >= 1) {
        // tap - '1' maps '1' to index 0 and '2' to index 1.
        show(static_cast<size_t>(tap - '1'), values[0]);
    }
}

}  // namespace

CTabVidAmpl::CTabVidAmpl(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    m_Offsets = {
        new KovraValueRow(this, ID_OFFSET1, QStringLiteral("Channel 1 Offset"), QString()),
        new KovraValueRow(this, ID_OFFSET2, QStringLiteral("Channel 2 Offset"), QString())};
    m_Gains = {new KovraGainRow(this, ID_GAIN1, QStringLiteral("Channel 1 Gain")),
               new KovraGainRow(this, ID_GAIN2, QStringLiteral("Channel 2 Gain"))};
    m_pLink = KvSetControlId(new QCheckBox(QStringLiteral("Link Gain"), this), ID_LINK_GAIN);
    auto* layout = new QGridLayout(this);
    for (size_t tap = 0; tap < 2; ++tap) {
        const int column = static_cast<int>(tap);
        m_Offsets[tap]->AddSpin();
        layout->addWidget(m_Offsets[tap]->Group(), 0, column);
        layout->addWidget(m_Gains[tap]->Group(), 1, column);
        ConnectRow(m_Offsets[tap], OFFSET_ROWS[tap], OFFSET_ROWS[tap]);
        connect(m_Gains[tap], &KovraGainRow::GainChosen, this,
                [this, tap](double gain) { OnGainChosen(tap, gain); });
        connect(m_Gains[tap], &KovraGainRow::GainRefused, this, &CTabVidAmpl::RefuseReal);
    }
    layout->addWidget(m_pLink, 2, 0);
    layout->setRowStretch(3, 1);
    connect(m_pLink, &QCheckBox::clicked, this, &CTabVidAmpl::OnLinkClicked);
}

bool CTabVidAmpl::ReadsSecondTap() const {
    const KovraModelRecord& record = Page().Record();
    // Q1 and S1 models are not asked for the second tap; Refresh shows that tap's defaults
    // instead.
    return record.m_nIndex != KovraModelIndex::Q1 && record.m_nIndex != KovraModelIndex::S1;
}

void CTabVidAmpl::Refresh() {
    if (!Camera()) {
        return;
    }
    const KovraModelRecord& record = Page().Record();
    for (size_t tap = 0; tap < 2; ++tap) {
        const KovraLimit offset = record.Limit(OFFSET_ROWS[tap]);
        m_Offsets[tap]->SetRange(offset.m_nMin, offset.m_nMax,
                                 KovraLinearRowScale(offset.m_nMin, offset.m_nMax, 16), nullptr,
                                 QString::number(offset.m_nMin), QString::number(offset.m_nMax));
        const KovraRealLimit gain = record.RealLimit(GAIN_ROWS[tap]);
        m_Gains[tap]->SetRange(gain.m_dMin, gain.m_dMax);
        // Tap 0 is always read; tap 1 is read only when ReadsSecondTap allows.
        const bool read = tap == 0 || ReadsSecondTap();
        m_Offsets[tap]->Show(read ? ReadInt(OFFSET_ROWS[tap]) : offset.m_nDefault);
        m_Gains[tap]->ShowGain(read ? ReadReal(GAIN_ROWS[tap]) : gain.m_dDefault);
    }
    // The second tap of a camera that reads out with one is not its to set.
    const bool twoTaps = !record.IsOneTap();
    m_Offsets[1]->Group()->setEnabled(twoTaps);
    m_Gains[1]->Group()->setEnabled(twoTaps);
    m_pLink->setEnabled(twoTaps);
}

void CTabVidAmpl::OnLinkClicked(bool linked) {
    if (linked) {
        // Slider positions of 40 and 55 store 15, for example. Unchecking keeps the stored value,
        // and it is taken again only on the next check.
        m_nLinkDifference = m_Gains[1]->Position() - m_Gains[0]->Position();
    }
}

void CTabVidAmpl::OnGainChosen(size_t tap, double gain) {
    if (!m_pLink->isChecked()) {
        WriteReal(GAIN_ROWS[tap], m_Gains[tap]->Scale().Written(gain));
        return;
    }
    // The other gain keeps its distance on the sliders, within its own range.
    const size_t other = 1 - tap;
    // With a difference of 15, moving tap 0 to 50 puts tap 1 at 65, and moving tap 1 to 50 puts
    // tap 0 at 35. Each result is clamped to 0 to TOP.
    const int difference = tap == 0 ? m_nLinkDifference : -m_nLinkDifference;
    const int position = std::clamp(m_Gains[tap]->Position() + difference, 0, KovraGainScale::TOP);
    // The other row is shown first, and its written value is then taken from the gain it now
    // shows.
    m_Gains[other]->ShowGain(m_Gains[other]->Scale().Gain(position));
    // The second gain is written only after the first write succeeds. If the first write fails,
    // the other row still shows the moved gain.
    if (WriteReal(GAIN_ROWS[tap], m_Gains[tap]->Scale().Written(gain))) {
        WriteReal(GAIN_ROWS[other], m_Gains[other]->Scale().Written(m_Gains[other]->Gain()));
    }
}

void CTabVidAmpl::ShowTerminalValue(const std::string& mnemonic, const std::string& value) {
    // Only five-character mnemonics that start with g are handled, and the fifth character names
    // the tap.
    if (mnemonic.size() != 5 || mnemonic[0] != 'g') {
        return;
    }
    const char tap = mnemonic[4];
    if (mnemonic.compare(0, 3, "gao") == 0) {
        int offsets[2]{};
        // sscanf returns how many numbers it read, and ShowTaps relies on that count. With %i, a
        // leading 0 reads as octal and 0x as hex.
        const int read = std::sscanf(value.c_str(), "%i %i", &offsets[0], &offsets[1]);
        ShowTaps(tap, read, offsets,
                 [this](size_t index, int offset) { m_Offsets[index]->Show(offset); });
    } else if (mnemonic.compare(0, 3, "gag") == 0) {
        float gains[2]{};
        const int read = std::sscanf(value.c_str(), "%f %f", &gains[0], &gains[1]);
        ShowTaps(tap, read, gains,
                 [this](size_t index, float gain) { m_Gains[index]->ShowGain(gain); });
    }
}
