/*
 * Builds the pixel-format tab: tap mode, bit depth, pixel type and a Packed box. Refresh reads
 * TAPS and PIXEL_TYPE from the camera and decodes the pixel type into a KovraPixelChoice with
 * KovraPixelChoiceOf. Bit depth, pixel type and Packed all lead to WritePixelType, which rebuilds
 * the whole choice from the controls and encodes it with KovraPixelTypeOf. After a successful tap
 * write, the page is asked to refresh speed and exposure.
 */
#include "CTabPixFormat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

#include "KovraChoiceGroup.h"
#include "KvCameraInterface.h"
#include "KvExternalProgramPage.h"
#include "KvUiIds.h"
#include "VarkelKovra.h"

namespace {

// These are the values of the pixel-type group. A write tests only for BAYER, so any other value
// counts as grayscale.
constexpr int GRAYSCALE = 0;
constexpr int BAYER = 1;

}  // namespace

CTabPixFormat::CTabPixFormat(KvExternalProgramPage& page, QWidget* parent)
    : KovraPanel(page, parent) {
    m_pTaps =
        new KovraChoiceGroup(this, ID_TAPS, QStringLiteral("Tap mode"),
                             {{QStringLiteral("Single tap"), 1}, {QStringLiteral("Dual tap"), 2}});
    m_pBitDepth = new KovraChoiceGroup(this, ID_BIT_DEPTH, QStringLiteral("Bit Depth"),
                                       {{QStringLiteral(" 8 Bits"), 8},
                                        {QStringLiteral("10 Bits"), 10},
                                        {QStringLiteral("12 Bits"), 12}});
    m_pPixelType = new KovraChoiceGroup(
        this, ID_PIXEL_TYPE, QStringLiteral("Pixel Type"),
        {{QStringLiteral("Grayscale"), GRAYSCALE}, {QStringLiteral("Bayer"), BAYER}});
    m_pPacked = KvSetControlId(new QCheckBox(QStringLiteral("Packed"), this), ID_PACKED);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pTaps->Group(), 0, 0);
    layout->addWidget(m_pBitDepth->Group(), 0, 1);
    layout->addWidget(m_pPixelType->Group(), 0, 2);
    layout->addWidget(m_pPacked, 1, 1);
    layout->setRowStretch(2, 1);

    connect(m_pTaps, &KovraChoiceGroup::Chosen, this, &CTabPixFormat::WriteTaps);
    connect(m_pBitDepth, &KovraChoiceGroup::Chosen, this, &CTabPixFormat::WritePixelType);
    connect(m_pPixelType, &KovraChoiceGroup::Chosen, this, &CTabPixFormat::WritePixelType);
    connect(m_pPacked, &QCheckBox::clicked, this, &CTabPixFormat::WritePixelType);
}

void CTabPixFormat::Refresh() {
    VarkelKovra* camera = Camera();
    if (!camera) {
        return;
    }
    // The result of the read is not checked; the group shows whatever taps holds afterwards,
    // starting from 1.
    int64_t taps = 1;
    camera->GetParameter(KvCameraParam::TAPS, taps);
    m_pTaps->Select(static_cast<int>(taps));
    // A camera with one tap reads out with one only.
    const KovraModelRecord& record = Page().Record();
    m_pTaps->Group()->setEnabled(!record.IsOneTap() && record.m_nIndex != KovraModelIndex::Q1);

    int64_t pixelType = 0;
    camera->GetParameter(KvCameraParam::PIXEL_TYPE, pixelType);
    KovraPixelChoice choice;
    if (!KovraPixelChoiceOf(static_cast<uint64_t>(pixelType), choice)) {
        // The camera holds a format this tab cannot show; nothing is selected.
        m_pBitDepth->Select(-1);
        m_pPixelType->Select(-1);
        // The failure is reported as REFUSED, and the Packed box keeps its last state.
        Page().ReportError(KvCode::REFUSED);
        return;
    }
    ShowChoice(choice);
}

void CTabPixFormat::ShowChoice(const KovraPixelChoice& choice) {
    m_pBitDepth->Select(choice.m_nBits);
    m_pPixelType->Select(choice.m_bBayer ? BAYER : GRAYSCALE);
    m_pPacked->setChecked(choice.m_bPacked);
    // Eight-bit data has no packed form, so the box is disabled at 8 bits and enabled at 10 or 12.
    m_pPacked->setEnabled(choice.m_nBits != 8);
}

void CTabPixFormat::WriteTaps(int taps) {
    // Only a successful write asks the page to refresh speed and exposure.
    if (WriteBaseInt(KvCameraParam::TAPS, taps)) {
        Page().RequestSpeedRefresh();
        Page().RequestExposureRefresh();
    }
}

void CTabPixFormat::WritePixelType() {
    KovraPixelChoice choice;
    // A depth that is not positive, as when nothing is selected, falls back to 8. At 8 bits,
    // packed is forced off whatever the box shows.
    choice.m_nBits = m_pBitDepth->Selected() > 0 ? m_pBitDepth->Selected() : 8;
    choice.m_bBayer = m_pPixelType->Selected() == BAYER;
    choice.m_bPacked = choice.m_nBits != 8 && m_pPacked->isChecked();
    // The controls are redrawn from the written choice only on success, so a checked box at 8 bits
    // is cleared and disabled. On failure, the controls keep the user's edit.
    if (WriteBaseInt(KvCameraParam::PIXEL_TYPE, static_cast<int64_t>(KovraPixelTypeOf(choice)))) {
        ShowChoice(choice);
    }
}
