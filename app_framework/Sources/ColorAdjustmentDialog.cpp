/*
 * A modeless window beside the acquisition page for editing the red, green and blue gain and
 * offset, and for white balancing from a live frame. Apply and Reset read the six fields and hand
 * the result to the page's ApplyColourSettings. Analyze takes the newest frame from the page's
 * image queue, converts it to 24-bit RGB and averages each colour. Apply results then copies the
 * suggested gains into the fields and applies them. The fields hold the only copy of the edited
 * values, and the end of the dialog is reported through the Ended signal.
 */
#include "ColorAdjustmentDialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "KvApp.h"
#include "KvDisplayEx.h"
#include "KvDisplayImage.h"
#include "KvImageBuffer.h"
#include "KvPixelTypeFactory.h"
#include "KvRGBFilter.h"
#include "KvUiIds.h"

namespace {

// The largest offset the fields accept, as the refusal text states.
constexpr uint32_t MAX_OFFSET = 65535;
// While channel 0 grabs, the display takes each frame as it comes, so the
// analysis waits for the next one instead of finding one in the queue.
constexpr uint32_t NEXT_FRAME_WAIT_MS = 1000;

const char* const NO_FRAME =
    "Could not obtain frame from source.  Acquisition must be in continuous mode.";
const char* const NO_CONVERSION = "Could not convert acquired data to RGB 24-bit";

}  // namespace

ColorAdjustmentDialog::ColorAdjustmentDialog(KvAcquisitionPage& page, KvImageBuffer& queue,
                                             uint32_t flags, const KvColourSettings& colour)
    : QDialog(&page), m_Page(page), m_Queue(queue), m_nFlags(flags) {
    setWindowTitle(tr("Color Adjustments"));
    setModal(false);
    // A window of its own beside the main sheet, not a part of the page.
    setWindowFlag(Qt::Window);

    auto* values = new QGridLayout;
    values->addWidget(new QLabel(tr("Gain"), this), 0, 1);
    values->addWidget(new QLabel(tr("Offset"), this), 0, 2);
    const int gainIds[] = {ID_RED_GAIN, ID_GREEN_GAIN, ID_BLUE_GAIN};
    const int offsetIds[] = {ID_RED_OFFSET, ID_GREEN_OFFSET, ID_BLUE_OFFSET};
    const char* const names[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        m_pGains[i] = KvSetControlId(new QLineEdit(this), gainIds[i]);
        m_pOffsets[i] = KvSetControlId(new QLineEdit(this), offsetIds[i]);
        auto* label = new QLabel(tr(names[i]), this);
        label->setBuddy(m_pGains[i]);
        values->addWidget(label, i + 1, 0);
        values->addWidget(m_pGains[i], i + 1, 1);
        values->addWidget(m_pOffsets[i], i + 1, 2);
    }
    // Every button of the dialog is made here with autoDefault off, so pressing Enter in one of
    // the fields does not click the button that last had the focus.
    auto button = [this](int id, const QString& text) {
        auto* b = KvSetControlId(new QPushButton(text, this), id);
        b->setAutoDefault(false);
        return b;
    };
    auto* apply = button(ID_APPLY, tr("A&pply"));
    auto* reset = button(ID_RESET, tr("&Reset"));
    auto* valueButtons = new QHBoxLayout;
    valueButtons->addStretch(1);
    valueButtons->addWidget(apply);
    valueButtons->addWidget(reset);

    auto* balance = new QGroupBox(tr("White Balancing (Must be in continuous grabbing)"), this);
    auto* balanceRows = new QVBoxLayout(balance);
    auto* analyze = button(ID_ANALYZE, tr("Anal&yze"));
    auto* applyResults = button(ID_APPLY_RESULTS, tr("&Apply results"));
    m_pResult = KvSetControlId(new QLabel(balance), ID_RESULT);
    m_pResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Leaves room for both lines of the analysis result, so the layout does not jump when Analyze
    // first fills it.
    m_pResult->setMinimumHeight(2 * fontMetrics().height());
    auto* balanceButtons = new QHBoxLayout;
    balanceButtons->addWidget(analyze);
    balanceButtons->addWidget(applyResults);
    balanceButtons->addStretch(1);
    balanceRows->addLayout(balanceButtons);
    balanceRows->addWidget(m_pResult);

    auto* ends = new QDialogButtonBox(this);
    KvSetControlId(ends->addButton(QDialogButtonBox::Ok), ID_OK);
    KvSetControlId(ends->addButton(QDialogButtonBox::Cancel), ID_CANCEL);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(values);
    layout->addLayout(valueButtons);
    layout->addWidget(balance);
    layout->addWidget(ends);

    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(reset, &QPushButton::clicked, this, &ColorAdjustmentDialog::Reset);
    connect(analyze, &QPushButton::clicked, this, &ColorAdjustmentDialog::Analyze);
    connect(applyResults, &QPushButton::clicked, this, &ColorAdjustmentDialog::ApplyResults);
    connect(ends, &QDialogButtonBox::accepted, this, &ColorAdjustmentDialog::accept);
    connect(ends, &QDialogButtonBox::rejected, this, &ColorAdjustmentDialog::reject);
    ShowColour(colour);
}

// OK, Cancel and the close box all end the dialog without applying.
void ColorAdjustmentDialog::accept() {
    // The base class closes the window first, so receivers of Ended see the dialog already
    // finished.
    QDialog::accept();
    emit Ended();
}

void ColorAdjustmentDialog::reject() {
    QDialog::reject();
    emit Ended();
}

// Gains are written with up to ten significant digits and offsets as plain integers, in the forms
// ReadFields parses back.
void ColorAdjustmentDialog::ShowColour(const KvColourSettings& colour) {
    for (int i = 0; i < 3; ++i) {
        m_pGains[i]->setText(QString::number(colour.m_dGain[i], 'g', 10));
        m_pOffsets[i]->setText(QString::number(colour.m_nOffset[i]));
    }
}

// Checks red, green and blue in turn, gain before offset, and stops at the first bad field with a
// warning and the focus on that field; colour may then be partly filled and must not be used. The
// negated range test also refuses a NaN, for which both comparisons are false.
bool ColorAdjustmentDialog::ReadFields(KvColourSettings& colour) {
    for (int i = 0; i < 3; ++i) {
        bool number = false;
        const double gain = m_pGains[i]->text().trimmed().toDouble(&number);
        if (!number || !(gain >= KvRGBFilter::MIN_GAIN && gain <= KvRGBFilter::MAX_GAIN)) {
            App().Message("Enter a number between 0.0001 and 1000000.",
                          KvMB::OK | KvMB::ICONWARNING);
            m_pGains[i]->setFocus();
            return false;
        }
        const uint32_t offset = m_pOffsets[i]->text().trimmed().toUInt(&number);
        if (!number || offset > MAX_OFFSET) {
            App().Message("Enter an integer between 0 and 65535.", KvMB::OK | KvMB::ICONWARNING);
            m_pOffsets[i]->setFocus();
            return false;
        }
        colour.m_dGain[i] = gain;
        colour.m_nOffset[i] = offset;
    }
    return true;
}

// Nothing reaches the page when a field is refused, and the result is then false.
bool ColorAdjustmentDialog::Apply() {
    KvColourSettings colour;
    return ReadFields(colour) && m_Page.ApplyColourSettings(colour);
}

// Shows the default-constructed settings and applies them at once, without a separate Apply.
void ColorAdjustmentDialog::Reset() {
    const KvColourSettings neutral;
    ShowColour(neutral);
    Apply();
}

// Only the gains change; the offsets stay as the fields hold them.
void ColorAdjustmentDialog::ApplyResults() {
    for (int i = 0; i < 3; ++i) {
        m_pGains[i]->setText(QString::number(m_dSuggested[i], 'g', 10));
    }
    Apply();
}

void ColorAdjustmentDialog::Analyze() {
    double means[3] = {0, 0, 0};
    QString failure;
    if (!MeasureNewestFrame(means, failure)) {
        App().Message(failure.toStdString(), KvMB::OK | KvMB::ICONERROR);
        return;
    }
    // Each suggestion scales its colour up to the brightest mean: means (100, 200, 50) give the
    // largest 200 and gains (2, 1, 4), so the brightest colour keeps a gain of 1.
    const double largest = std::max({means[0], means[1], means[2]});
    // A colour the frame does not hold at all cannot be balanced: its gain stays.
    for (int i = 0; i < 3; ++i) {
        m_dSuggested[i] = means[i] > 0 ? largest / means[i] : 1.0;
    }
    m_pResult->setText(QString::asprintf(
        "Mean RGB value = (%u, %u, %u),\nSuggested RGB gain = (%3.3f, %3.3f, %3.3f)",
        static_cast<unsigned>(means[0]), static_cast<unsigned>(means[1]),
        static_cast<unsigned>(means[2]), m_dSuggested[0], m_dSuggested[1], m_dSuggested[2]));
}

// While channel 0 grabs, this waits up to NEXT_FRAME_WAIT_MS for a new frame; otherwise it takes
// the newest frame already queued without waiting. Display channel 0 is resumed on each path out
// only when its pause succeeded.
bool ColorAdjustmentDialog::MeasureNewestFrame(double means[3], QString& failure) {
    KvApp& app = App();
    DeviceSet* set = app.GetDeviceSet();
    KvDisplayEx* display = app.GetDisplay();
    const bool grabbing = set && set->IsGrabbing(0);
    const bool paused = display && display->PauseChannel(0, true) == KvCode::OK;
    KvReadSlot slot;
    const KvResult taken = m_Queue.GetFilledBuffer(
        KvBufferQueue::FLAG_NEWEST | (grabbing ? 0 : KvBufferQueue::FLAG_NO_WAIT),
        grabbing ? NEXT_FRAME_WAIT_MS : 0, slot);
    if (taken != KvCode::OK) {
        if (paused) {
            display->PauseChannel(0, false);
        }
        failure = tr(NO_FRAME);
        return false;
    }
    const KvDisplayImage image = KvDisplayImageOf(m_Queue, slot);
    const size_t pixels = size_t{image.m_nWidth} * image.m_nHeight;
    std::vector<uint8_t> rgb(pixels * 3);
    std::unique_ptr<KvPixelConverter> converter;
    // The pixels > 0 test comes before Convert and keeps an empty frame from reaching the division
    // below.
    const bool converted =
        KvPixelTypeFactory::CreateConverter(image.m_nPixelType, KvPixelID::RGB24, converter) ==
            KvCode::OK &&
        pixels > 0 &&
        converter->Convert(image.m_pData, image.m_nSize, rgb.data(), rgb.size(), image.m_nWidth,
                           image.m_nHeight, KvDisplayFlagsFor(image, m_nFlags)) == KvCode::OK;
    // The slot goes back to the queue before the outcome is checked, so it is released whether or
    // not the conversion worked.
    m_Queue.ReleaseBuffer(slot.m_nSlot);
    if (paused) {
        display->PauseChannel(0, false);
    }
    if (!converted) {
        failure = tr(NO_CONVERSION);
        return false;
    }
    // 64-bit sums hold the totals of large frames without overflow; the buffer is interleaved R,
    // G, B per pixel.
    uint64_t sums[3] = {0, 0, 0};
    for (size_t i = 0; i < rgb.size(); i += 3) {
        sums[0] += rgb[i];
        sums[1] += rgb[i + 1];
        sums[2] += rgb[i + 2];
    }
    for (int c = 0; c < 3; ++c) {
        means[c] = double(sums[c]) / double(pixels);
    }
    return true;
}
