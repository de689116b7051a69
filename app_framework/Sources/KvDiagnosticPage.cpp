/*
 * Shows the counts of a diagnostic acquisition in a list and lets the user start and stop it, view
 * its error types and missing image IDs, and save a text report. A DiagnosticThread owned by the
 * page does the acquisition on the device set, using channel 0's buffer and queue sizes. While it
 * runs, a timer calls Refresh, which copies a snapshot of the counts into the list. Becoming
 * active stops the application's channels and sets up their buffers; losing activity, a departing
 * device set or the page's destruction stop the run, and a device change pauses a run and restarts
 * it afterwards. UpdateButtons keeps the buttons in step after each of these.
 */
#include "KvDiagnosticPage.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "DeviceSet.h"
#include "DiagnosticThread.h"
#include "KvApp.h"
#include "KvImageBuffer.h"
#include "KvQtText.h"
#include "KvUiIds.h"

namespace {

// The list's rows: the twelve counters of each set, then the two rates.
const char* const ROWS[] = {
    "Count",
    "Frame Overrun",
    "Grabber FIFO Overrun",
    "Image Dropped",
    "Partial Line Missing",
    "Full Line Missing",
    "Expected Resend Count",
    "Ignored Packet Count",
    "Lost Packet Count",
    "Resent Request Count",
    "Start Packet Count",
    "Unexpected Resent Count",
    "Acquisition Rate (fps)",
    "Average Rate (fps)",
};
// Indices of the two rate entries in ROWS; they must stay in step with that table.
constexpr int ACQUISITION_RATE_ROW = 12;
constexpr int AVERAGE_RATE_ROW = 13;
// Column indices of the page's list, in the order its four titles are given.
enum Column { NAME, VALID, INVALID, MISCELLANEOUS };

// Builds a flat QTreeWidget used as a multi-column list, with titles and widths taken from columns
// in order and whole rows selected.
QTreeWidget* MakeList(const std::vector<KvDiagnosticInfoDlg::Column>& columns) {
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList titles;
    for (const auto& c : columns) {
        titles << c.m_sTitle;
    }
    list->setHeaderLabels(titles);
    for (size_t i = 0; i < columns.size(); ++i) {
        list->setColumnWidth(static_cast<int>(i), columns[i].m_nWidth);
    }
    return list;
}

}  // namespace

// A modal list of text rows with an OK button, used for the error-type and missing-ID views; each
// QStringList fills one row from the first column on.
KvDiagnosticInfoDlg::KvDiagnosticInfoDlg(const QString& title, const std::vector<Column>& columns,
                                         const std::vector<QStringList>& rows, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    QTreeWidget* list = KvSetControlId(MakeList(columns), KvDiagnosticPage::ID_LIST);
    for (const QStringList& row : rows) {
        list->addTopLevelItem(new QTreeWidgetItem(row));
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 320);
}

// The list gets one row per ROWS entry up front, so Refresh only writes the value columns of rows
// that already exist. The timer is connected here but is not started until OnStart.
KvDiagnosticPage::KvDiagnosticPage(KvApp& app)
    : KvAppPage(app, tr("Diagnostic")), m_pThread(std::make_unique<DiagnosticThread>()) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* start = KvSetControlId(new QPushButton(tr("&Start")), ID_START);
    auto* stop = KvSetControlId(new QPushButton(tr("&Stop")), ID_STOP);
    auto* save = KvSetControlId(new QPushButton(tr("Sa&ve...")), ID_SAVE);
    buttons->addWidget(start);
    buttons->addWidget(stop);
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);

    m_pList = KvSetControlId(MakeList({{tr("Information name"), 250},
                                       {tr("Valid images"), 100},
                                       {tr("Invalid images"), 100},
                                       {tr("Miscellaneous"), 90}}),
                             ID_LIST);
    for (const char* row : ROWS) {
        m_pList->addTopLevelItem(new QTreeWidgetItem(QStringList{tr(row)}));
    }
    layout->addWidget(m_pList, 1);

    auto* lists = new QGridLayout;
    m_pErrorCount = KvSetControlId(new QLabel(tr("Errors")), ID_ERROR_COUNT);
    m_pMissedCount = KvSetControlId(new QLabel(tr("ID")), ID_MISSED_COUNT);
    auto* showErrors = KvSetControlId(new QPushButton(tr("S&how...")), ID_SHOW_ERRORS);
    auto* showMissed = KvSetControlId(new QPushButton(tr("Sh&ow...")), ID_SHOW_MISSED);
    lists->addWidget(new QLabel(tr("Error Types")), 0, 0);
    lists->addWidget(m_pErrorCount, 0, 1);
    lists->addWidget(showErrors, 0, 2);
    lists->addWidget(new QLabel(tr("Missed image IDs")), 1, 0);
    lists->addWidget(m_pMissedCount, 1, 1);
    lists->addWidget(showMissed, 1, 2);
    layout->addLayout(lists);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(REFRESH_MS);
    connect(m_pTimer, &QTimer::timeout, this, &KvDiagnosticPage::Refresh);
    connect(start, &QPushButton::clicked, this, &KvDiagnosticPage::OnStart);
    connect(stop, &QPushButton::clicked, this, &KvDiagnosticPage::OnStop);
    connect(save, &QPushButton::clicked, this, &KvDiagnosticPage::OnSave);
    connect(showErrors, &QPushButton::clicked, this, &KvDiagnosticPage::OnShowErrors);
    connect(showMissed, &QPushButton::clicked, this, &KvDiagnosticPage::OnShowMissed);
    // Called last because it finds the buttons by their control IDs.
    UpdateButtons();
}

// Stops the timer and the run before the thread member is destroyed.
KvDiagnosticPage::~KvDiagnosticPage() {
    OnStop();
}

bool KvDiagnosticPage::IsRunning() const {
    return m_pThread->IsRunning();
}

bool KvDiagnosticPage::OnSetActive() {
    // The page's acquisition takes channel 0 over: nothing else grabs or
    // shows while it runs, and the queues are fitted to the current format.
    if (DeviceSet* set = App().GetDeviceSet()) {
        App().GetImageBuffer(0);
        App().StopChannels();
        for (uint32_t channel = 0; channel < set->GetChannelCount(); ++channel) {
            set->SetupBuffer(*App().GetImageBuffer(channel), channel);
        }
        // An empty window left on the screen would only suggest it shows
        // what the page measures.
        App().CloseDisplayWindow();
    }
    UpdateButtons();
    return true;
}

bool KvDiagnosticPage::OnKillActive() {
    OnStop();
    return true;
}

void KvDiagnosticPage::OnDeviceSetLeaving() {
    // The run holds the device set that is going away.
    OnStop();
}

void KvDiagnosticPage::OnDeviceSetChanged() {
    UpdateButtons();
}

// A run stopped for a device change is remembered so OnDeviceChanged can restart it; a page that
// was idle stays idle.
void KvDiagnosticPage::OnDeviceChanging() {
    if (IsRunning()) {
        OnStop();
        m_bPausedForChange = true;
    }
}

void KvDiagnosticPage::OnDeviceChanged() {
    // The flag is cleared either way, so it applies only to the change that set it.
    if (!IsRunning() && m_bPausedForChange) {
        OnStart();
    }
    m_bPausedForChange = false;
}

// Does nothing without a device set or while running. The thread starts with channel 0's buffer
// and queue sizes, which OnSetActive fitted to the current format. On failure the message names
// the status, the timer stays off and m_bStartedOnce stays false. Clearing m_bPausedForChange
// first means a start by the user ends any pending restart.
void KvDiagnosticPage::OnStart() {
    DeviceSet* set = App().GetDeviceSet();
    m_bPausedForChange = false;
    if (!set || IsRunning()) {
        return;
    }
    KvImageBuffer* queue = App().GetImageBuffer(0);
    if (const KvResult result =
            m_pThread->Start(*set, queue->GetBufferSize(), queue->GetQueueSize());
        result != KvCode::OK) {
        App().Message("The diagnostic acquisition could not start (" +
                          std::string(TessaryStatusMessage(result)) + ").",
                      KvMB::OK | KvMB::ICONERROR);
        return;
    }
    m_bStartedOnce = true;
    m_pTimer->start();
    UpdateButtons();
}

// Can be called when nothing runs, as the destructor and page changes do; it then only stops the
// timer and updates the buttons.
void KvDiagnosticPage::OnStop() {
    m_pTimer->stop();
    if (m_pThread->IsRunning()) {
        m_pThread->Stop();
        // The last images counted are shown too.
        Refresh();
    }
    UpdateButtons();
}

void KvDiagnosticPage::UpdateButtons() {
    const bool running = IsRunning();
    // Start needs a device set and no run. Save and the two Show buttons become enabled once any
    // run has started, and they stay enabled after it stops.
    KvFindControl(this, ID_START)->setEnabled(!running && App().GetDeviceSet());
    KvFindControl(this, ID_STOP)->setEnabled(running);
    for (const int id : {ID_SAVE, ID_SHOW_ERRORS, ID_SHOW_MISSED}) {
        KvFindControl(this, id)->setEnabled(m_bStartedOnce);
    }
}

// Takes one snapshot of the counts so that all columns of a refresh agree. Rows 0 to
// DiagnosticCounter::SIZE - 1 get the valid and invalid counts, and the two rate rows get the
// monitor's rates in %f form, for example 29.970000. The two labels show how many entries m_Errors
// and m_Missing hold.
void KvDiagnosticPage::Refresh() {
    const DiagnosticCounts counts = m_pThread->GetCounts();
    for (size_t row = 0; row < DiagnosticCounter::SIZE; ++row) {
        QTreeWidgetItem* item = m_pList->topLevelItem(static_cast<int>(row));
        item->setText(VALID, QString::number(counts.m_Good[row]));
        item->setText(INVALID, QString::number(counts.m_Bad[row]));
    }
    const KvPerfMonitor& monitor = m_pThread->GetMonitor();
    m_pList->topLevelItem(ACQUISITION_RATE_ROW)
        ->setText(MISCELLANEOUS, QString::asprintf("%f", monitor.GetFrameRate()));
    m_pList->topLevelItem(AVERAGE_RATE_ROW)
        ->setText(MISCELLANEOUS, QString::asprintf("%f", monitor.GetAverageRate()));
    m_pErrorCount->setText(QString::number(counts.m_Errors.size()));
    m_pMissedCount->setText(QString::number(counts.m_Missing.size()));
}

void KvDiagnosticPage::OnShowErrors() {
    std::vector<QStringList> rows;
    // Each error entry becomes one row: the status text for its code and its count of images.
    for (const auto& [code, images] : m_pThread->GetCounts().m_Errors) {
        rows.push_back({QString::fromUtf8(TessaryStatusMessage(code)), QString::number(images)});
    }
    KvDiagnosticInfoDlg(tr("Error Types"), {{tr("Error type"), 250}, {tr("Count"), 75}}, rows, this)
        .exec();
}

void KvDiagnosticPage::OnShowMissed() {
    std::vector<QStringList> rows;
    for (const uint32_t id : m_pThread->GetCounts().m_Missing) {
        rows.push_back({QString::number(id)});
    }
    KvDiagnosticInfoDlg(tr("Missing Image Identifiers"), {{tr("ID"), 100}}, rows, this).exec();
}

void KvDiagnosticPage::OnSave() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({tr("Text Files (*.txt)"), tr("All files (*.*)")});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancel or an empty selection saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    SaveReport(dialog.selectedFiles().front());
}

bool KvDiagnosticPage::SaveReport(const QString& path) {
    // Opened for writing in text mode; a file that cannot be created is reported, and false is
    // returned.
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wt");
    if (!file) {
        App().Message("Could not create file!", KvMB::OK | KvMB::ICONERROR);
        return false;
    }
    const std::string report = DiagnosticReport(m_pThread->GetCounts());
    const bool written = std::fwrite(report.data(), 1, report.size(), file) == report.size();
    // fclose is the left operand, so the file is closed even after a short write; either failure
    // gives false.
    if (std::fclose(file) != 0 || !written) {
        // A full disk must not pass for a saved report.
        App().Message("Could not write the whole report to " + path.toStdString() + "!",
                      KvMB::OK | KvMB::ICONERROR);
        return false;
    }
    return true;
}
