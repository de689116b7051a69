/*
 * Builds the TVP5145 camera's input and image pages. Each list or number box is filled from a
 * camera getter when the page is made, and Values reads the boxes back into the camera's
 * page-values structs. Lists are made from fixed string tables by List, number boxes by Number,
 * and every control gets an object name. Values hands back list positions, so settings shown
 * through SkippingOne come back as positions, not as the camera's numbers.
 */
#include "KvVideoDecoderPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

// A mode's position here is the camera's video-mode number itself: the getter's value selects the
// entry unchanged.
constexpr const char* VIDEO_MODES[] = {"Autoswitch",
                                       "(J, M) NTSC Square Pixel",
                                       "(J, M) NTSC ITU-R BT.601",
                                       "(B, G, H, I, N) PAL Square Pixel",
                                       "(B, G, H, I, N) PAL  ITU-R BT.601",
                                       "(M) PAL Square Pixel",
                                       "(M) PAL ITU-R BT.601",
                                       "(Combination-N) PAL Square Pixel",
                                       "(Combination-N) ITU-R BT.601",
                                       "NTSC 4.43 Square Pixel",
                                       "NTSC 4.43 ITU-R BT.601",
                                       "SECAM Square Pixel",
                                       "SECAM ITU-R BT.601"};
// Shown through SkippingOne: camera value 0 is position 0, 2 is position 1 and 3 is position 2.
constexpr const char* OPERATING_MODES[] = {"Automatic", "VCR (non-standard video)",
                                           "TV (standard video)"};
constexpr const char* COLOR_KILLERS[] = {"Automatic", "Enabled", "Disabled"};
constexpr const char* LUMINANCE_FILTERS[] = {"Comb Filter", "Chroma Trap Filter"};
constexpr const char* TRAP_FILTERS[] = {"No notch", "Notch 1", "Notch 2", "Notch 3"};
constexpr const char* PEAKING_GAINS[] = {"0", "0.5", "1", "2"};

// N is deduced from the table's size, so each entry of the given array becomes one item, in order.
template <size_t N>
QComboBox* List(const char* name, const char* const (&entries)[N], int current) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (const char* entry : entries) {
        box->addItem(entry);
    }
    box->setCurrentIndex(current);
    return box;
}

QSpinBox* Number(const char* name, int min, int max, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    // The range is set before the value because a QSpinBox starts with a range of 0 to 99 and
    // clamps: a brightness of 200 set first would become 99.
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

// List position of a value that skips 1 (0, 2, 3).
int SkippingOne(uint8_t value) {
    // Example: operating mode 3 gives position 2, TV (standard video); a value of 1 gives 0, like
    // 0 does.
    return value > 0 ? value - 1 : 0;
}

}  // namespace

KvVideoDecoderInputPage::KvVideoDecoderInputPage(const KvVideoDecoder& camera, QWidget* parent)
    : QWidget(parent) {
    setObjectName("KvVideoDecoderInputPage");
    const KvVideoDecoderInputList& inputs = camera.GetInputList();
    m_pSource = new QComboBox;
    m_pSource->setObjectName("video_source");
    // Source entries follow the input list's order, so a position is an input's index in that
    // list.
    for (size_t i = 0; i < inputs.GetInputCount(); ++i) {
        m_pSource->addItem(QString::fromStdString(inputs.GetInputName(i).str()));
    }
    // FindInputByNumber maps the camera's source number to a list position; any negative result
    // falls back to the first entry.
    m_pSource->setCurrentIndex(std::max(0, inputs.FindInputByNumber(camera.GetVideoSource())));
    m_pMode = List("video_mode", VIDEO_MODES, camera.GetVideoMode());
    m_pOperatingMode =
        List("operating_mode", OPERATING_MODES, SkippingOne(camera.GetOperatingMode()));
    auto* layout = new QFormLayout(this);
    layout->addRow("Video Source", m_pSource);
    layout->addRow("Video Mode", m_pMode);
    layout->addRow("Operating Mode", m_pOperatingMode);
}

KvVideoDecoderInputPageValues KvVideoDecoderInputPage::Values() const {
    return {m_pSource->currentIndex(), m_pMode->currentIndex(), m_pOperatingMode->currentIndex()};
}

KvVideoDecoderImagePage::KvVideoDecoderImagePage(const KvVideoDecoder& camera, QWidget* parent)
    : QWidget(parent) {
    setObjectName("KvVideoDecoderImagePage");
    // Stays 0, the first list entry, if GetParameter leaves it unset.
    int64_t peaking = 0;
    camera.GetParameter(KvVideoDecoder::PEAKING_GAIN, peaking);
    m_pAutoCropping = new QCheckBox("Automatic Cropping");
    m_pAutoCropping->setObjectName("auto_cropping");
    m_pAutoCropping->setChecked(camera.GetAutoCropping());
    m_pColorKiller = List("color_killer", COLOR_KILLERS, SkippingOne(camera.GetColorKiller()));
    m_pThreshold = Number("color_killer_treshold", -30, -18, camera.GetColorKillerThreshold());
    m_pThreshold->setSuffix(" dB");
    m_pLuminanceFilter = List("luminance_filter", LUMINANCE_FILTERS, camera.GetLuminanceFilter());
    m_pTrapFilter = List("trap_filter_select", TRAP_FILTERS, camera.GetTrapFilterSelect());
    // The peaking gain is used directly as the list position, so values 0 to 3 select the four
    // gains.
    m_pPeakingGain = List("peaking_gain", PEAKING_GAINS, static_cast<int>(peaking));
    m_pBrightness = Number("brightness", 0, 255, camera.GetBrightness());
    m_pSaturation = Number("color_saturation", 0, 255, camera.GetColorSaturation());
    // Hue is signed, from -128 to 127, while brightness, saturation and contrast run from 0 to 255
    // and the threshold from -30 to -18.
    m_pHue = Number("hue", -128, 127, camera.GetHue());
    m_pContrast = Number("contrast", 0, 255, camera.GetContrast());
    auto* layout = new QFormLayout(this);
    layout->addRow(m_pAutoCropping);
    layout->addRow("Color Killer", m_pColorKiller);
    layout->addRow("Color Killer Threshold", m_pThreshold);
    layout->addRow("Luminance Filter", m_pLuminanceFilter);
    layout->addRow("Trap Filter", m_pTrapFilter);
    layout->addRow("Peaking Gain", m_pPeakingGain);
    layout->addRow("Brightness", m_pBrightness);
    layout->addRow("Color Saturation", m_pSaturation);
    layout->addRow("Hue", m_pHue);
    layout->addRow("Contrast", m_pContrast);
}

KvVideoDecoderImagePageValues KvVideoDecoderImagePage::Values() const {
    // List boxes give positions and number boxes give their values, each into the field of the
    // same setting.
    KvVideoDecoderImagePageValues v;
    v.m_bAutoCropping = m_pAutoCropping->isChecked();
    v.m_nColorKiller = m_pColorKiller->currentIndex();
    v.m_nColorKillerThreshold = m_pThreshold->value();
    v.m_nLuminanceFilter = m_pLuminanceFilter->currentIndex();
    v.m_nTrapFilterSelect = m_pTrapFilter->currentIndex();
    v.m_nPeakingGain = m_pPeakingGain->currentIndex();
    v.m_nBrightness = m_pBrightness->value();
    v.m_nColorSaturation = m_pSaturation->value();
    v.m_nHue = m_pHue->value();
    v.m_nContrast = m_pContrast->value();
    return v;
}
