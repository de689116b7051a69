// The acquisition page: its controls and their states, the channels and
// modes the device set offers, the grab options, the colour settings and the
// colour dialog it hosts.
#include "KvAcquisitionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ColorAdjustmentDialog.h"
#include "KvApp.h"
#include "KvAppCommands.h"
#include "KvDisplayEx.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvSpinButton.h"
#include "KvUiIds.h"

namespace {

// Indexed by Mode: a combo index is a mode value (see CurrentMode), so the order here is the order
// of the enum. GRAB_MULTIPLE comes last so UpdateModes can add or drop it without shifting the
// others.
const char* const MODE_NAMES[] = {"Grab - Single",         "Grab - Continuous", "Playback - Single",
                                  "Playback - Continuous", "Recording",         "Grab - Multiple"};

}  // namespace

// The statistics timer runs only while the page is active: it is started in OnSetActive and
// stopped in OnKillActive.
KvAcquisitionPage::KvAcquisitionPage(KvApp& app) : KvAppPage(app, tr("Acquisition")) {
    App().MakeDisplay();
    BuildControls();
    m_pStatisticsTimer = new QTimer(this);
    m_pStatisticsTimer->setInterval(STATISTICS_PERIOD_MS);
    connect(m_pStatisticsTimer, &QTimer::timeout, this, &KvAcquisitionPage::RefreshStatistics);
    m_pDisplayTimer = new QTimer(this);
    m_pDisplayTimer->setInterval(DISPLAY_CHECK_PERIOD_MS);
    connect(m_pDisplayTimer, &QTimer::timeout, this, &KvAcquisitionPage::CheckDisplayClosed);
}

// Only the current channel's acquisition is stopped; the colour dialog and the display window are
// closed first.
KvAcquisitionPage::~KvAcquisitionPage() {
    delete m_pColourDialog;
    if (KvDisplayEx* display = App().GetDisplay()) {
        display->CloseDisplayWindow();
    }
    DeviceSet* set = App().GetDeviceSet();
    const uint32_t channel = App().GetCurrentChannel();
    if (set && set->IsGrabbing(channel)) {
        set->StopGrabbing(channel);
    }
}

void KvAcquisitionPage::BuildControls() {
    auto* acquisition = new QGroupBox(tr("Acquisition"), this);
    auto* grid = new QGridLayout(acquisition);
    m_pMode = KvSetControlId(new QComboBox(acquisition), ID_MODE);
    // Grab - Multiple is not added here; UpdateModes adds it only for GigE Vision device sets.
    for (int mode = GRAB_SINGLE; mode <= RECORDING; ++mode) {
        m_pMode->addItem(tr(MODE_NAMES[mode]));
    }
    auto* modeLabel = new QLabel(tr("&Mode"), acquisition);
    modeLabel->setBuddy(m_pMode);
    m_pChannel = KvSetControlId(new QComboBox(acquisition), ID_CHANNEL);
    auto* channelLabel = new QLabel(tr("C&hannel"), acquisition);
    channelLabel->setBuddy(m_pChannel);
    // The edit starts from m_nFrames, and the spin button bounds it to MIN_FRAMES through
    // MAX_FRAMES.
    m_pFrames = KvSetControlId(new QLineEdit(QString::number(m_nFrames), acquisition), ID_FRAMES);
    m_pFrames->setMaximumWidth(60);
    m_pFramesSpin = KvSetControlId(new KvSpinButton(m_pFrames, MIN_FRAMES, MAX_FRAMES, acquisition),
                                   ID_FRAMES_SPIN);
    auto* framesLabel =
        KvSetControlId(new QLabel(tr("Number of f&rames"), acquisition), ID_FRAMES_LABEL);
    framesLabel->setBuddy(m_pFrames);
    m_pFramesLabel = framesLabel;
    auto* frames = new QHBoxLayout;
    frames->setSpacing(0);
    frames->addWidget(m_pFrames);
    frames->addWidget(m_pFramesSpin);
    frames->addStretch(1);
    m_pStart = KvSetControlId(new QPushButton(tr("&Start"), acquisition), ID_START);
    m_pStop = KvSetControlId(new QPushButton(tr("&Stop"), acquisition), ID_STOP);
    // With autoDefault off, neither button turns into the default button that Enter presses.
    for (QPushButton* button : {m_pStart, m_pStop}) {
        button->setAutoDefault(false);
    }
    grid->addWidget(modeLabel, 0, 0);
    grid->addWidget(m_pMode, 0, 1);
    grid->addWidget(m_pStart, 0, 2);
    grid->addWidget(channelLabel, 1, 0);
    grid->addWidget(m_pChannel, 1, 1);
    grid->addWidget(m_pStop, 1, 2);
    grid->addWidget(framesLabel, 2, 0);
    grid->addLayout(frames, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* options = new QGroupBox(tr("Options"), this);
    auto* optionRows = new QVBoxLayout(options);
    m_pKeepPartial =
        KvSetControlId(new QCheckBox(tr("&Keep partial images"), options), ID_KEEP_PARTIAL);
    m_pNoResend =
        KvSetControlId(new QCheckBox(tr("&Don't request lost packets"), options), ID_NO_RESEND);
    optionRows->addWidget(m_pKeepPartial);
    optionRows->addWidget(m_pNoResend);

    auto* statistics = new QGroupBox(tr("Statistics"), this);
    auto* rows = new QGridLayout(statistics);
    const struct {
        int m_nId;
        const char* m_pLabel;
    } fields[] = {{ID_DISPLAY_RATE, "Display Rate"},
                  {ID_ACQUISITION_RATE, "Acquisition Rate"},
                  {ID_IMAGE_COUNT, "Image Count"},
                  {ID_LAST_ERROR, "Last Error"},
                  {ID_PLC_INTERRUPTS, "PLC Interrupts"}};
    for (const auto& f : fields) {
        auto* edit = KvSetControlId(new QLineEdit(statistics), f.m_nId);
        edit->setReadOnly(true);
        if (f.m_nId == ID_DISPLAY_RATE) {
            // The longest line: the page is wide enough to show it whole.
            const QString longest = DisplayRateText(999.99, 999.99, 0xFFFFFFFF, 4294967295u);
            // The width is that text's advance plus two average characters, measured in the edit's
            // own font.
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(longest) +
                                  edit->fontMetrics().averageCharWidth() * 2);
        }
        auto* label = new QLabel(tr(f.m_pLabel), statistics);
        label->setBuddy(edit);
        // Each label and edit go on the next free row, in the order of the fields table.
        const int row = rows->rowCount();
        rows->addWidget(label, row, 0);
        rows->addWidget(edit, row, 1);
    }
    rows->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(acquisition);
    layout->addWidget(options);
    layout->addWidget(statistics);
    layout->addStretch(1);

    connect(m_pStart, &QPushButton::clicked, this, &KvAcquisitionPage::Start);
    connect(m_pStop, &QPushButton::clicked, this, &KvAcquisitionPage::Stop);
    // An index of -1 leaves the application's channel alone, but the buttons are still updated
    // from the current channel's grabbing state.
    connect(m_pChannel, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            App().SetCurrentChannel(m_pChannel->itemData(index).toUInt());
        }
        UpdateControls(CurrentChannelGrabs());
    });
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            [this] { UpdateControls(CurrentChannelGrabs()); });
    // OnGrabOption's first argument picks the option: true for keep-partial, false for no-resend.
    connect(m_pKeepPartial, &QCheckBox::clicked, this, [this](bool on) { OnGrabOption(true, on); });
    connect(m_pNoResend, &QCheckBox::clicked, this, [this](bool on) { OnGrabOption(false, on); });
}

void KvAcquisitionPage::OnInitDialog() {
    // The page opens in continuous mode, stopped.
    m_pMode->setCurrentIndex(GRAB_CONTINUOUS);
    m_bRunning = false;
    UpdateControls();
}

KvAcquisitionPage::Mode KvAcquisitionPage::CurrentMode() const {
    // An empty combo gives index -1, which is clamped to 0.
    return static_cast<Mode>(std::max(0, m_pMode->currentIndex()));
}

void KvAcquisitionPage::UpdateControls() {
    UpdateControls(m_bRunning);
}

// Start and Stop follow the running state (neither works without a device
// set); the mode and the number of frames can change only while stopped.
void KvAcquisitionPage::UpdateControls(bool running) {
    const bool device = App().GetDeviceSet() != nullptr;
    m_pStart->setEnabled(device && !running);
    m_pStop->setEnabled(device && running);
    m_pMode->setEnabled(!running);
    // Only the single modes use the frame count, and only while stopped.
    const bool frames =
        !running && (CurrentMode() == GRAB_SINGLE || CurrentMode() == PLAYBACK_SINGLE);
    for (QWidget* control : {static_cast<QWidget*>(m_pFrames), m_pFramesSpin, m_pFramesLabel}) {
        control->setEnabled(frames);
    }
    // Focus moves only on a visible page: to Stop while running, to Start otherwise.
    if (isVisible()) {
        (running ? m_pStop : m_pStart)->setFocus();
    }
}

bool KvAcquisitionPage::CurrentChannelGrabs() const {
    const DeviceSet* set = App().GetDeviceSet();
    return set && set->IsGrabbing(App().GetCurrentChannel());
}

void KvAcquisitionPage::UpdateModes() {
    const DeviceSet* set = App().GetDeviceSet();
    const bool gige = set && set->gevDevice();
    // Relies on GRAB_MULTIPLE being the last index: the combo holds it exactly when it has more
    // entries than that index.
    const bool listed = m_pMode->count() > GRAB_MULTIPLE;
    if (gige && !listed) {
        m_pMode->addItem(tr(MODE_NAMES[GRAB_MULTIPLE]));
    } else if (!gige && listed) {
        m_pMode->removeItem(GRAB_MULTIPLE);
    }
}

void KvAcquisitionPage::FillChannels() {
    // Signals are blocked while the list is rebuilt, so clearing and refilling do not run the
    // channel handler. The application's channel is set explicitly afterwards.
    m_pChannel->blockSignals(true);
    m_pChannel->clear();
    DeviceSet* set = App().GetDeviceSet();
    const uint32_t channels = set ? set->GetChannelCount() : 0;
    // set is non-null inside the loop, since channels is 0 without one. Each item carries its
    // channel number as data.
    for (uint32_t channel = 0; channel < channels; ++channel) {
        m_pChannel->addItem(tr("Data Channel #%1").arg(channel), channel);
        KvImageBuffer* buffer = App().GetImageBuffer(channel);
        // A grabbing channel keeps the format its buffers have.
        if (!set->IsGrabbing(channel)) {
            set->SetupBuffer(*buffer, channel);
        }
    }
    m_pChannel->blockSignals(false);
    if (channels > 0) {
        const int current = m_pChannel->findData(App().GetCurrentChannel());
        // While running, the application's channel stays selected if it is listed; otherwise, or
        // when stopped, the first item is chosen. For example, running on channel 2 of 4 keeps
        // item 2, and when stopped item 0 is chosen.
        m_pChannel->setCurrentIndex(m_bRunning && current >= 0 ? current : 0);
        App().SetCurrentChannel(m_pChannel->currentData().toUInt());
    }
    // The channel list is usable only with at least two channels.
    m_pChannel->setEnabled(channels > 1);
}

void KvAcquisitionPage::ShowGrabOptions() {
    const DeviceSet* set = App().GetDeviceSet();
    using O = DeviceSet::GrabOption;
    m_pKeepPartial->setChecked(set && set->GetGrabOption(O::KeepPartialImages));
    // No-resend is shown checked and disabled when the set cannot change it. With no set, both
    // boxes are unchecked and disabled.
    const bool fixed = !set || set->IsGrabOptionReadOnly(O::NoResend);
    m_pNoResend->setChecked(set && (fixed || set->GetGrabOption(O::NoResend)));
    m_pNoResend->setEnabled(!fixed);
    m_pKeepPartial->setEnabled(set != nullptr);
}

void KvAcquisitionPage::OnGrabOption(bool keepPartial, bool on) {
    if (DeviceSet* set = App().GetDeviceSet()) {
        // With no device set, the click changes nothing but the box.
        set->SetGrabOption(keepPartial ? DeviceSet::GrabOption::KeepPartialImages
                                       : DeviceSet::GrabOption::NoResend,
                           on);
    }
}

bool KvAcquisitionPage::OnSetActive() {
    // Refreshes everything from the current device set: the channels, the grab options, and
    // m_Colour, which the colour dialog opens with.
    FillChannels();
    ShowGrabOptions();
    if (const DeviceSet* set = App().GetDeviceSet()) {
        set->GetColour(m_Colour.m_dGain, m_Colour.m_nOffset);
    }
    m_pStatisticsTimer->start();
    UpdateModes();
    // A running acquisition keeps its mode, so that Stop ends what runs.
    if (!m_bRunning) {
        m_pMode->setCurrentIndex(GRAB_CONTINUOUS);
    }
    UpdateControls();
    return true;
}

bool KvAcquisitionPage::OnKillActive() {
    m_pStatisticsTimer->stop();
    return true;
}

void KvAcquisitionPage::OnDeviceSetChanged() {
    // A page on show follows the new device at once.
    if (isVisible()) {
        OnSetActive();
    } else {
        UpdateControls();
    }
}

bool KvAcquisitionPage::HandlesCommand(int id) const {
    return id == KvCmd::COLOR_ADJUSTMENTS;
}

void KvAcquisitionPage::OnCommand(int id) {
    if (id == KvCmd::COLOR_ADJUSTMENTS) {
        OpenColourDialog();
    }
}

void KvAcquisitionPage::OpenColourDialog() {
    // Only one colour dialog exists at a time; asking again brings it forward.
    if (m_pColourDialog) {
        m_pColourDialog->raise();
        m_pColourDialog->activateWindow();
        return;
    }
    // The dialog edits against channel 0's image buffer, the application's conversion flags and
    // the page's current colour settings.
    m_pColourDialog = new ColorAdjustmentDialog(*this, *App().GetImageBuffer(0),
                                                App().GetConversionFlags(), m_Colour);
    // Its OK, Cancel and close box end it; the page lets it go once the
    // dialog's own signal is done.
    connect(m_pColourDialog, &ColorAdjustmentDialog::Ended, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { delete m_pColourDialog; }, Qt::QueuedConnection);
    });
    m_pColourDialog->show();
}

bool KvAcquisitionPage::ApplyColourSettings(const KvColourSettings& colour) {
    // m_Colour keeps the requested values even when there is no set or the write fails, so the
    // next dialog opens with them. A false result tells the caller the device did not take them.
    m_Colour = colour;
    DeviceSet* set = App().GetDeviceSet();
    if (!set || set->SetColour(colour.m_dGain, colour.m_nOffset) != KvCode::OK) {
        return false;
    }
    // The display copies the filter it is given: it takes the new one.
    if (KvDisplayEx* display = App().GetDisplay()) {
        // Every channel is handed the set's filter.
        for (uint32_t channel = 0; channel < set->GetChannelCount(); ++channel) {
            display->SetRGBFilter(channel, set->GetRGBFilter());
        }
    }
    return true;
}
