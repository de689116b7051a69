/*
 * Shows and edits a device's pulse generators. Each of the three rows pairs a slider, an edit, a
 * scroll-bar spin and a read-only nanosecond field. The edit is where changes meet. A slider move
 * rewrites all three edits, and a spin step rewrites its own edit. Each edit change writes the
 * whole generator to the device and pushes the values back into sliders and spins with their
 * signals blocked. m_bReady stays false when the device has no generators, which turns every
 * handler into a no-op, and m_bSuppress holds back writes while the edits are rewritten.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "KvDevice.h"
#include "KvDeviceUtilityDialogs.h"
#include "KvUiIds.h"

namespace {

// Block counts for delay and width; the edit validator accepts 0 up to the same top.
constexpr int SHORTEST_BLOCKS = 1;
constexpr int LONGEST_BLOCKS = 65535;

// Signals are blocked so that changing range and value does not run RefreshTexts once per control;
// Load refreshes once after all three rows are set. A value outside the range is clamped by Qt.
void SetRange(QSlider* slider, QScrollBar* spin, int min, int max, int value) {
    const QSignalBlocker sliderQuiet(slider);
    const QSignalBlocker spinQuiet(spin);
    slider->setRange(min, max);
    spin->setRange(min, max);
    slider->setValue(value);
    spin->setValue(value);
}

}  // namespace

KvSignalDialog::KvSignalDialog(KvDevice& device) : m_Device(device) {
    setWindowTitle(tr("Pulse Generators"));
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Controls"));
    auto* grid = new QGridLayout(group);
    m_pSelection = KvSetControlId(new QComboBox, ID_SELECTION);
    grid->addWidget(new QLabel(tr("Selection")), 0, 0);
    grid->addWidget(m_pSelection, 0, 1, 1, 4);
    m_Delay = AddRow(grid, tr("Delay (low duration)"), ID_DELAY_SLIDER, ID_DELAY, ID_DELAY_SPIN,
                     ID_DELAY_NS);
    m_Width = AddRow(grid, tr("Width (high duration)"), ID_WIDTH_SLIDER, ID_WIDTH, ID_WIDTH_SPIN,
                     ID_WIDTH_NS);
    m_Granularity = AddRow(grid, tr("Granularity"), ID_GRANULARITY_SLIDER, ID_GRANULARITY,
                           ID_GRANULARITY_SPIN, ID_GRANULARITY_NS);
    m_pPeriodic = KvSetControlId(new QCheckBox(tr("Periodic")), ID_PERIODIC);
    grid->addWidget(m_pPeriodic, grid->rowCount(), 0, 1, 5);
    layout->addWidget(group);

    // One combo item per generator; with none the combo's index stays -1.
    const uint32_t count = m_Device.GetExtensionCountByType(KV_PULSE_GENERATOR_TYPE);
    for (uint32_t i = 0; i < count; ++i) {
        m_pSelection->addItem(tr("Pulse Generator #%1").arg(i));
    }
    m_pSelection->setCurrentIndex(0);
    // Selection changes reload only once the dialog is ready, so the setCurrentIndex above and an
    // empty device load nothing.
    connect(m_pSelection, &QComboBox::currentIndexChanged, this, [this] {
        if (m_bReady) {
            Load();
        }
    });
    connect(m_pPeriodic, &QCheckBox::clicked, this, &KvSignalDialog::OnPeriodicClicked);
    // True only with at least one generator. Otherwise OnEditChanged and the selection handler
    // never touch the device.
    m_bReady = count > 0;
    if (m_bReady) {
        Load();
    }
}

KvSignalDialog::Row KvSignalDialog::AddRow(QGridLayout* grid, const QString& label, int sliderId,
                                           int editId, int spinId, int nsId) {
    Row row{KvSetControlId(new QSlider(Qt::Horizontal), sliderId),
            KvSetControlId(new QLineEdit, editId), KvSetControlId(new QScrollBar, spinId),
            KvSetControlId(new QLineEdit, nsId)};
    row.m_pNs->setReadOnly(true);
    row.m_pEdit->setValidator(new QIntValidator(0, LONGEST_BLOCKS, row.m_pEdit));
    // The scroll bar's two arrows are the edit's spin button.
    row.m_pSpin->setInvertedControls(true);
    // Inverting makes the upper arrow and the wheel raise the value, as a spin box does.
    row.m_pSpin->setInvertedAppearance(true);
    // Matched to the edit's height so the arrows sit beside it as its spin button.
    row.m_pSpin->setFixedHeight(row.m_pEdit->sizeHint().height());
    const int line = grid->rowCount();
    grid->addWidget(new QLabel(label), line, 0);
    grid->addWidget(row.m_pSlider, line, 1);
    grid->addWidget(row.m_pEdit, line, 2);
    grid->addWidget(row.m_pSpin, line, 3);
    grid->addWidget(row.m_pNs, line, 4);
    grid->addWidget(new QLabel(tr("ns")), line, 5);
    // Dragging any slider rewrites all three edits, which then writes the generator once.
    connect(row.m_pSlider, &QSlider::valueChanged, this, [this] { RefreshTexts(true); });
    // Setting the text fires textChanged, so a spin step also reaches OnEditChanged.
    connect(row.m_pSpin, &QScrollBar::valueChanged, row.m_pEdit,
            [edit = row.m_pEdit](int value) { edit->setText(QString::number(value)); });
    // Every text change, each keystroke included, writes the generator at once.
    connect(row.m_pEdit, &QLineEdit::textChanged, this, &KvSignalDialog::OnEditChanged);
    return row;
}

void KvSignalDialog::Load() {
    const auto id = static_cast<uint32_t>(m_pSelection->currentIndex());
    KvPulseGenerator generator;
    // A generator that cannot be read shows the values of a fresh one.
    KvReadPulseGenerator(m_Device, id, generator);
    int64_t min = 0;
    int64_t max = 0;
    // When the granularity range cannot be read, the range collapses to the single value min,
    // pinning that slider.
    if (KvGranularityRange(m_Device, id, min, max) != KvCode::OK) {
        max = min;
    }
    // Kept in members because the dialog has no control for level triggering. OnEditChanged copies
    // both into every write so that a write keeps them.
    m_bPeriodic = generator.m_bPeriodic;
    m_nLevelTriggered = generator.m_nLevelTriggered;
    m_pPeriodic->setChecked(m_bPeriodic);
    SetRange(m_Delay.m_pSlider, m_Delay.m_pSpin, SHORTEST_BLOCKS, LONGEST_BLOCKS,
             static_cast<int>(generator.m_nDelay));
    SetRange(m_Width.m_pSlider, m_Width.m_pSpin, SHORTEST_BLOCKS, LONGEST_BLOCKS,
             static_cast<int>(generator.m_nWidth));
    SetRange(m_Granularity.m_pSlider, m_Granularity.m_pSpin, static_cast<int>(min),
             static_cast<int>(max), static_cast<int>(generator.m_nGranularity));
    RefreshTexts(true);
}

// Values come from the sliders, which hold what Load or a drag set.
void KvSignalDialog::RefreshTexts(bool rewriteEdits) {
    const int d = m_Delay.m_pSlider->value();
    const int w = m_Width.m_pSlider->value();
    const int g = m_Granularity.m_pSlider->value();
    if (rewriteEdits) {
        // Each setText fires textChanged. Without the flag, the first one would write a generator
        // mixing the new delay with the old width and granularity.
        m_bSuppress = true;
        m_Delay.m_pEdit->setText(QString::number(d));
        m_Width.m_pEdit->setText(QString::number(w));
        m_Granularity.m_pEdit->setText(QString::number(g));
        m_bSuppress = false;
        // The rewritten granularity counts as a change: the generator takes
        // what the window shows.
        OnEditChanged();
        // OnEditChanged ends in RefreshTexts(false), which fills the nanosecond fields, so the
        // recursion stops there.
        return;
    }
    // One block lasts (granularity + 1) base units. For example, g = 3 and d = 10 give a delay of
    // 10 × 4 base units.
    const uint64_t block = (static_cast<uint64_t>(g) + 1) * KV_PULSE_BASE_NS;
    m_Delay.m_pNs->setText(QString::fromStdString(KvGroupedNanoseconds(d * block)));
    m_Width.m_pNs->setText(QString::fromStdString(KvGroupedNanoseconds(w * block)));
    m_Granularity.m_pNs->setText(QString::fromStdString(KvGroupedNanoseconds(block)));
}

void KvSignalDialog::OnEditChanged() {
    if (!m_bReady || m_bSuppress) {
        return;
    }
    KvPulseGenerator generator;
    // toUInt gives 0 for empty or non-numeric text, so clearing an edit writes 0.
    generator.m_nDelay = m_Delay.m_pEdit->text().toUInt();
    generator.m_nWidth = m_Width.m_pEdit->text().toUInt();
    generator.m_nGranularity = m_Granularity.m_pEdit->text().toUInt();
    generator.m_bPeriodic = m_bPeriodic;
    generator.m_nLevelTriggered = m_nLevelTriggered;
    // Blocked so that moving the slider does not rewrite the edit being typed in, and the spin
    // does not reset its text.
    for (const Row* row : {&m_Delay, &m_Width, &m_Granularity}) {
        const QSignalBlocker sliderQuiet(row->m_pSlider);
        const QSignalBlocker spinQuiet(row->m_pSpin);
        row->m_pSlider->setValue(row->m_pEdit->text().toInt());
        // The spin copies the slider after the slider has clamped the value to its range.
        row->m_pSpin->setValue(row->m_pSlider->value());
    }
    // A refused write is kept in the device's error record, not shown.
    KvWritePulseGenerator(m_Device, static_cast<uint32_t>(m_pSelection->currentIndex()), generator);
    // Only the nanosecond fields are refreshed; the edits keep what was typed.
    RefreshTexts(false);
}

void KvSignalDialog::OnPeriodicClicked() {
    // Toggled rather than read from the box, and it flips even when the dialog is not ready.
    // clicked fires only for user clicks, not for Load's setChecked.
    m_bPeriodic = !m_bPeriodic;
    RefreshTexts(true);
}
