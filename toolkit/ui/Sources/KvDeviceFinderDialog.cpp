/*
 * Finds network devices and lets the user pick one. On its first show the dialog broadcasts on
 * every interface that can broadcast; the user may also search one typed address or refresh. Each
 * search runs KvDeviceFinder on a worker thread and posts the results back to the dialog's thread.
 * There OnSearchDone merges them into m_Found and the list, which keep the same order, so a list
 * row indexes m_Found. m_bSearching allows one search at a time and, through UpdateButtons,
 * disables Refresh and Find while a search runs.
 */
#include "KvDeviceFinderDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GvcpDiscovery.h"
#include "KvQtText.h"
#include "KvUiIds.h"

namespace {

// Two records are the same device only if both the MAC and the IP text match, so a device seen
// under another address is listed again.
bool SameDevice(const KvDeviceRecord& a, const KvDeviceRecord& b) {
    return a.m_sMac == b.m_sMac && a.m_sIp == b.m_sIp;
}

}  // namespace

KvDeviceFinderDialog::KvDeviceFinderDialog(const QString& title, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title.isEmpty() ? tr("Device Selection") : title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Devices found on the network:")));
    m_pList = KvSetControlId(new QTreeWidget, ID_LIST);
    m_pList->setHeaderLabels(
        {tr("Name"), tr("IP Address"), tr("MAC Address"), tr("Model"), tr("Serial Number")});
    m_pList->setRootIsDecorated(false);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->setMinimumSize(640, 180);
    layout->addWidget(m_pList, 1);

    auto* addressRow = new QHBoxLayout;
    auto* addressLabel = new QLabel(tr("Device &address:"));
    m_pAddress = KvSetControlId(new QLineEdit, ID_ADDRESS);
    m_pAddress->setPlaceholderText(tr("a.b.c.d (for a device a broadcast does not reach)"));
    addressLabel->setBuddy(m_pAddress);
    m_pFindAddress = KvSetControlId(new QPushButton(tr("&Find")), ID_FIND_ADDRESS);
    m_pRefresh = KvSetControlId(new QPushButton(tr("&Refresh")), ID_REFRESH);
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(m_pAddress, 1);
    addressRow->addWidget(m_pFindAddress);
    addressRow->addWidget(m_pRefresh);
    layout->addLayout(addressRow);

    m_pStatus = KvSetControlId(new QLabel, ID_STATUS);
    layout->addWidget(m_pStatus);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_pOk = KvSetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    KvSetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &KvDeviceFinderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KvDeviceFinderDialog::reject);
    connect(m_pFindAddress, &QPushButton::clicked, this, &KvDeviceFinderDialog::SearchAddress);
    connect(m_pAddress, &QLineEdit::returnPressed, this, &KvDeviceFinderDialog::SearchAddress);
    connect(m_pAddress, &QLineEdit::textChanged, this, &KvDeviceFinderDialog::UpdateButtons);
    connect(m_pRefresh, &QPushButton::clicked, this, &KvDeviceFinderDialog::SearchByBroadcast);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this,
            &KvDeviceFinderDialog::UpdateButtons);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &KvDeviceFinderDialog::accept);
    UpdateButtons();
}

KvDeviceFinderDialog::~KvDeviceFinderDialog() {
    // The worker posts to this dialog; it ends within the answer time-out.
    if (m_Worker.joinable()) {
        m_Worker.join();
    }
}

void KvDeviceFinderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the dialog again after a hide does not search again; Refresh does.
    if (!m_bSearchedOnce) {
        m_bSearchedOnce = true;
        SearchByBroadcast();
    }
}

void KvDeviceFinderDialog::SearchByBroadcast() {
    KvFindOptions options;
    options.m_Interfaces = GvcpDiscovery::BroadcastInterfaces();
    // With no interface to broadcast on, no search starts, and the typed address is the only way
    // left.
    if (options.m_Interfaces.empty()) {
        m_pStatus->setText(
            tr("No network interface can broadcast here: type the device's address."));
        m_pAddress->setFocus();
        return;
    }
    options.m_bBroadcast = true;
    Search(options);
}

void KvDeviceFinderDialog::SearchAddress() {
    const QString address = m_pAddress->text().trimmed();
    if (address.isEmpty()) {
        return;
    }
    KvFindOptions options;
    // Only the typed address is set as a target, and its text is passed on unchecked.
    options.m_Addresses = {KvString(address.toStdString())};
    Search(options);
}

void KvDeviceFinderDialog::Search(const KvFindOptions& options) {
    if (m_bSearching) {
        return;
    }
    // OnSearchDone has already cleared m_bSearching, so the previous worker has posted its result.
    // This join waits at most for that thread to end, after which the jthread can be reused.
    if (m_Worker.joinable()) {
        m_Worker.join();
    }
    m_bSearching = true;
    m_pStatus->setText(tr("Searching..."));
    UpdateButtons();
    // The options are copied into the thread because the caller's copy goes out of scope. When
    // Find fails, the finder's info string becomes the error text. The queued call makes
    // OnSearchDone run on the dialog's thread, not the worker's.
    m_Worker = std::jthread([this, options] {
        KvDeviceFinder finder;
        std::vector<KvDeviceRecord> found;
        QString error;
        if (finder.Find(options, found) != KvCode::OK) {
            error = KvToQString(finder.GetInfoString());
        }
        QMetaObject::invokeMethod(
            this, [this, found, error] { OnSearchDone(found, error); }, Qt::QueuedConnection);
    });
}

void KvDeviceFinderDialog::OnSearchDone(const std::vector<KvDeviceRecord>& found,
                                        const QString& error) {
    m_bSearching = false;
    // Results add to earlier ones. A device already listed is skipped, so repeated refreshes only
    // append newcomers, in the same order to both m_Found and the list.
    for (const KvDeviceRecord& record : found) {
        const bool known = std::any_of(m_Found.begin(), m_Found.end(),
                                       [&](const auto& r) { return SameDevice(r, record); });
        if (known) {
            continue;
        }
        m_Found.push_back(record);
        auto* item = new QTreeWidgetItem(m_pList);
        // The brackets are stripped for display only; m_Found keeps the text as found.
        const QString ip =
            KvToQString(record.m_sIp).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        item->setText(0, KvToQString(record.m_sName));
        item->setText(1, ip);
        item->setText(2, KvToQString(record.m_sMac));
        item->setText(3, KvToQString(record.m_sDetail1));
        item->setText(4, KvToQString(record.m_sDetail2));
    }
    // An error takes precedence over the count. "No device answered" speaks of this search alone,
    // while the count covers all devices listed so far: finding 2 and then 1 new one shows 3.
    if (!error.isEmpty()) {
        m_pStatus->setText(error);
    } else if (found.empty()) {
        m_pStatus->setText(tr("No device answered."));
    } else {
        m_pStatus->setText(tr("%n device(s) found.", nullptr, static_cast<int>(m_Found.size())));
    }
    // The newest device becomes current only when nothing was current, so the user's choice
    // survives a refresh.
    if (!m_pList->currentItem() && m_pList->topLevelItemCount() > 0) {
        m_pList->setCurrentItem(m_pList->topLevelItem(m_pList->topLevelItemCount() - 1));
    }
    UpdateButtons();
}

void KvDeviceFinderDialog::UpdateButtons() {
    // OK needs a current row. Refresh and Find wait for the running search, and Find also needs a
    // non-blank address.
    m_pOk->setEnabled(m_pList->currentItem() != nullptr);
    m_pRefresh->setEnabled(!m_bSearching);
    m_pFindAddress->setEnabled(!m_bSearching && !m_pAddress->text().trimmed().isEmpty());
}

void KvDeviceFinderDialog::accept() {
    const int row = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    // Rows and m_Found share their order, so the row number is the record's index. With no current
    // item, indexOfTopLevelItem gives -1 and the dialog stays open.
    if (row < 0 || row >= static_cast<int>(m_Found.size())) {
        return;
    }
    m_Chosen = m_Found[static_cast<size_t>(row)];
    QDialog::accept();
}
