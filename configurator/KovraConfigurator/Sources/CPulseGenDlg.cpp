/*
 * A pulse generator page edits pulse width, delay and granularity, and chooses between a
 * continuous train and a set number of pulses. It also starts and stops the generator. All values
 * live in m_Settings: ReadEdits parses the edits into it, Validate corrects it, and ShowAll writes
 * it back along with the derived period, frequency and cycle counts. Apply sends a KovraPulseTrain
 * to the target and restarts a running train. A timer keeps the RUNNING/STOPPED label current, and
 * target errors are emitted as Failed.
 */
#include "CPulseGenDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "KovraTimingTarget.h"
#include "KvQtText.h"
#include "KvUiIds.h"

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Spaces are removed before parsing, so text such as "1 000 000" reads as 1000000. Text that still
// fails returns the fallback, which leaves the setting unchanged.
uint64_t Number(const QLineEdit* edit, uint64_t fallback) {
    bool ok = false;
    const qulonglong value = edit->text().remove(QChar(' ')).toULongLong(&ok);
    return ok ? value : fallback;
}

}  // namespace

CPulseGenDlg::CPulseGenDlg(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Builds one grid row and moves to the next through the captured row counter. The +/- pair is
    // returned so the caller can connect it to Step with the matching field. The cycles label is
    // optional.
    const auto addEdit = [&](const QString& caption, int id, QLineEdit*& edit, int upId, int downId,
                             QLabel** cycles, int cyclesId) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        edit = KvSetControlId(new QLineEdit(this), id);
        grid->addWidget(edit, row, 1);
        auto* up = KvSetControlId(new QPushButton(QStringLiteral("+"), this), upId);
        auto* down = KvSetControlId(new QPushButton(QStringLiteral("-"), this), downId);
        grid->addWidget(up, row, 2);
        grid->addWidget(down, row, 3);
        if (cycles) {
            *cycles = KvSetControlId(new QLabel(this), cyclesId);
            grid->addWidget(*cycles, row, 4);
        }
        // Leaving any of these edits writes the whole train to the device.
        connect(edit, &QLineEdit::editingFinished, this, [this] { Apply(); });
        ++row;
        return std::pair{up, down};
    };
    const auto [widthUp, widthDown] =
        addEdit(QStringLiteral("Width (ns)"), ID_WIDTH, m_pWidth, ID_WIDTH_UP, ID_WIDTH_DOWN,
                &m_pWidthCycles, ID_WIDTH_CYCLES);
    const auto [delayUp, delayDown] =
        addEdit(QStringLiteral("Delay (ns)"), ID_DELAY, m_pDelay, ID_DELAY_UP, ID_DELAY_DOWN,
                &m_pDelayCycles, ID_DELAY_CYCLES);
    const auto [granUp, granDown] =
        addEdit(QStringLiteral("Granularity"), ID_GRANULARITY, m_pGranularity, ID_GRANULARITY_UP,
                ID_GRANULARITY_DOWN, &m_pGranularityText, ID_GRANULARITY_TEXT);
    // Width and delay step by one BlockNs block per click; granularity steps by 1.
    connect(widthUp, &QPushButton::clicked, this,
            [this] { Step(&KovraPulseSettings::m_nWidthNs, 1); });
    connect(widthDown, &QPushButton::clicked, this,
            [this] { Step(&KovraPulseSettings::m_nWidthNs, -1); });
    connect(delayUp, &QPushButton::clicked, this,
            [this] { Step(&KovraPulseSettings::m_nDelayNs, 1); });
    connect(delayDown, &QPushButton::clicked, this,
            [this] { Step(&KovraPulseSettings::m_nDelayNs, -1); });
    connect(granUp, &QPushButton::clicked, this, [this] { Step(&KovraPulseSettings::m_nG, 1); });
    connect(granDown, &QPushButton::clicked, this, [this] { Step(&KovraPulseSettings::m_nG, -1); });

    grid->addWidget(new QLabel(QStringLiteral("Period (ns)"), this), row, 0);
    m_pPeriod = KvSetControlId(new QLabel(this), ID_PERIOD);
    m_pPeriodCycles = KvSetControlId(new QLabel(this), ID_PERIOD_CYCLES);
    grid->addWidget(m_pPeriod, row, 1);
    grid->addWidget(m_pPeriodCycles, row++, 4);
    grid->addWidget(new QLabel(QStringLiteral("Frequency (Hz)"), this), row, 0);
    m_pFrequency = KvSetControlId(new QLabel(this), ID_FREQUENCY);
    grid->addWidget(m_pFrequency, row++, 1);

    m_pContinuous =
        KvSetControlId(new QRadioButton(QStringLiteral("Continuous"), this), ID_CONTINUOUS);
    m_pSendOnly = KvSetControlId(new QRadioButton(QStringLiteral("Send only"), this), ID_SEND_ONLY);
    m_pPulses = KvSetControlId(new QLineEdit(this), ID_PULSES);
    grid->addWidget(m_pContinuous, row, 0);
    grid->addWidget(m_pSendOnly, row, 1);
    grid->addWidget(m_pPulses, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("Pulses"), this), row++, 3);

    auto* start = KvSetControlId(new QPushButton(QStringLiteral("Start"), this), ID_START);
    auto* stop = KvSetControlId(new QPushButton(QStringLiteral("Stop"), this), ID_STOP);
    auto* apply = KvSetControlId(new QPushButton(QStringLiteral("OK"), this), ID_APPLY);
    m_pStatus = KvSetControlId(new QLabel(this), ID_STATUS);
    grid->addWidget(start, row, 0);
    grid->addWidget(stop, row, 1);
    grid->addWidget(m_pStatus, row, 2);
    grid->addWidget(apply, row++, 4);
    grid->addWidget(new QLabel(QStringLiteral("   with Exposure Control set to 'Pulse Width', take "
                                              "caution to ensure that:\n"
                                              "   Period > Width + Readout_time"),
                               this),
                    row++, 0, 1, 5);
    // The rows keep together at the top of a tall page.
    grid->setRowStretch(row, 1);
    connect(start, &QPushButton::clicked, this, &CPulseGenDlg::OnStart);
    connect(stop, &QPushButton::clicked, this, &CPulseGenDlg::OnStop);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(&m_StatusTimer, &QTimer::timeout, this, &CPulseGenDlg::ShowStatus);
    // The timer starts at construction. Until a target is set, ShowStatus shows the stored running
    // state.
    m_StatusTimer.start(STATUS_PERIOD_MS);
    ShowAll();
}

// The device stores granularity counting from zero and m_nG counts from one, so device 0 becomes
// 1. The pulse count is taken only for a finite train, so the Pulses edit keeps its last count in
// continuous mode. The GPIO program's result is not checked; if the read fails, program stays 0.
void CPulseGenDlg::Load() {
    if (!m_pTarget) {
        return;
    }
    int64_t program = 0;
    m_pTarget->GetGpioProgram(program);
    KovraPulseTrain train;
    if (m_pTarget->GetPulse(train) == KvCode::OK) {
        m_Settings.m_nWidthNs = static_cast<uint64_t>(train.m_nWidthNs);
        m_Settings.m_nDelayNs = static_cast<uint64_t>(train.m_nDelayNs);
        m_Settings.m_nG = uint64_t{train.m_nGranularity} + 1;
        m_Settings.m_bContinuous = train.m_nCount == KovraPulseSettings::CONTINUOUS;
        if (!m_Settings.m_bContinuous) {
            m_Settings.m_nCount = static_cast<uint32_t>(train.m_nCount);
        }
    }
    bool running = false;
    // Stopped sets 0. Running under program 0 sets 1 and under program 4 sets 2; any other program
    // leaves m_nRunning as it was.
    if (m_pTarget->IsRunning(running) == KvCode::OK) {
        if (!running) {
            m_Settings.m_nRunning = 0;
        } else if (program == 0 || program == 4) {
            m_Settings.m_nRunning = program == 0 ? 1 : 2;
        }
    }
    ShowAll();
}

// Edits that do not parse keep their previous values. The pulse count is cut to 32 bits.
void CPulseGenDlg::ReadEdits() {
    m_Settings.m_nWidthNs = Number(m_pWidth, m_Settings.m_nWidthNs);
    m_Settings.m_nDelayNs = Number(m_pDelay, m_Settings.m_nDelayNs);
    m_Settings.m_nG = Number(m_pGranularity, m_Settings.m_nG);
    m_Settings.m_nCount = static_cast<uint32_t>(Number(m_pPulses, m_Settings.m_nCount));
    m_Settings.m_bContinuous = m_pContinuous->isChecked();
}

// Corrections are made and shown before anything is sent. This way the device receives exactly
// what the edits now display, and the edits are corrected even without a target.
bool CPulseGenDlg::Apply() {
    ReadEdits();
    m_Settings.Validate();
    ShowAll();  // a corrected value goes back into its edit
    if (!m_pTarget) {
        return false;
    }
    // m_nG - 1 turns the granularity back into the device's zero-based form.
    const KovraPulseTrain train{
        static_cast<int64_t>(m_Settings.m_nWidthNs), static_cast<int64_t>(m_Settings.m_nDelayNs),
        static_cast<uint32_t>(m_Settings.m_nG - 1), m_Settings.DeviceCount()};
    KvResult result = m_pTarget->SetPulse(train);
    if (result == KvCode::OK && m_Settings.m_nRunning != 0) {
        // A running train goes on with the new timing.
        result = m_pTarget->SetGpioProgram(m_Settings.m_nRunning == 1 ? 0 : 4);
        // Start runs only when SetGpioProgram's result converts to false. Otherwise that result is
        // kept and reported below.
        result = result ? result : m_pTarget->Start();
    }
    if (result != KvCode::OK) {
        emit Failed(KvToQString(m_pTarget->ErrorText()));
        return false;
    }
    return true;
}

// A decrease that would reach zero or go below it leaves the value unchanged. Example: with
// BlockNs 10, a width of 25 steps down to 15, then to 5, and then stays at 5. An increase has no
// cap of its own; Validate limits it.
void CPulseGenDlg::Step(uint64_t KovraPulseSettings::*field, int64_t blocks) {
    ReadEdits();
    const uint64_t step = field == &KovraPulseSettings::m_nG ? 1 : m_Settings.BlockNs();
    uint64_t& value = m_Settings.*field;
    value = blocks < 0 ? (value > step ? value - step : value) : value + step;
    m_Settings.Validate();
    ShowAll();
}

void CPulseGenDlg::ShowAll() {
    const KovraPulseSettings& s = m_Settings;
    m_pWidth->setText(Text(KovraGroupedNumber(s.m_nWidthNs)));
    m_pDelay->setText(Text(KovraGroupedNumber(s.m_nDelayNs)));
    m_pGranularity->setText(QString::number(s.m_nG));
    m_pPulses->setText(QString::number(s.m_nCount));
    m_pContinuous->setChecked(s.m_bContinuous);
    m_pSendOnly->setChecked(!s.m_bContinuous);
    m_pWidthCycles->setText(Text(KovraCyclesText(s.WidthCycles(), s.MAX_WIDTH_CYCLES)));
    m_pDelayCycles->setText(Text(KovraCyclesText(s.DelayCycles(), s.MAX_DELAY_CYCLES)));
    m_pPeriod->setText(Text(KovraGroupedNumber(s.PeriodNs())));
    m_pPeriodCycles->setText(Text(KovraCyclesText(s.PeriodCycles(), s.MAX_PERIOD_CYCLES)));
    m_pFrequency->setText(Text(KovraFrequencyText(s.FrequencyHz())));
    m_pGranularityText->setText(Text(KovraGranularityText(s.BlockNs())));
    ShowStatus();
}

// The device's answer is used when it can be read. With no target or a failed query, the stored
// m_nRunning decides.
void CPulseGenDlg::ShowStatus() {
    bool running = m_Settings.m_nRunning != 0;
    if (m_pTarget && m_pTarget->IsRunning(running) != KvCode::OK) {
        running = m_Settings.m_nRunning != 0;
    }
    m_pStatus->setText(running ? QStringLiteral(" RUNNING") : QStringLiteral(" STOPPED"));
}

// After a successful start, program 4 records state 2 and any other program records state 1.
void CPulseGenDlg::OnStart() {
    if (!m_pTarget) {
        return;
    }
    if (m_pTarget->Start() != KvCode::OK) {
        emit Failed(KvToQString(m_pTarget->ErrorText()));
        return;
    }
    int64_t program = 0;
    m_pTarget->GetGpioProgram(program);
    m_Settings.m_nRunning = program == 4 ? 2 : 1;
    ShowStatus();
}

void CPulseGenDlg::OnStop() {
    if (!m_pTarget) {
        return;
    }
    if (m_pTarget->Stop() != KvCode::OK) {
        emit Failed(KvToQString(m_pTarget->ErrorText()));
        return;
    }
    m_Settings.m_nRunning = 0;
    ShowStatus();
}
