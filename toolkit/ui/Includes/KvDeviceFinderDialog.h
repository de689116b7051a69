#pragma once
// The detection dialog of KvDeviceFinder::SelectDevice: it lists the devices
// that answer a discovery broadcast on every interface that can broadcast,
// and those asked for by a typed address (a device that a broadcast cannot
// reach, behind a router or on loopback). The user picks one; the dialog's
// record then describes it as the device finder does.
//
// Searches run on a worker thread, so the dialog stays responsive; each one
// waits the finder's answer time-out and adds what answered.

#include <QDialog>
#include <memory>
#include <thread>
#include <vector>

#include "KvDeviceFinder.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class KvDeviceFinderDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids.
    static constexpr int ID_LIST = 1001;
    static constexpr int ID_ADDRESS = 1002;
    static constexpr int ID_FIND_ADDRESS = 1003;
    static constexpr int ID_REFRESH = 1004;
    static constexpr int ID_STATUS = 1005;

    explicit KvDeviceFinderDialog(const QString& title, QWidget* parent = nullptr);
    ~KvDeviceFinderDialog() override;

    // The chosen device; meaningful after the dialog ended with OK.
    const KvDeviceRecord& GetChosen() const { return m_Chosen; }
    const std::vector<KvDeviceRecord>& GetFound() const { return m_Found; }
    bool IsSearching() const { return m_bSearching; }

    // A broadcast on every interface that can broadcast.
    void SearchByBroadcast();
    // A unicast to the typed address.
    void SearchAddress();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Search(const KvFindOptions& options);
    void OnSearchDone(const std::vector<KvDeviceRecord>& found, const QString& error);
    void UpdateButtons();

    QTreeWidget* m_pList;
    QLineEdit* m_pAddress;
    QPushButton* m_pFindAddress;
    QPushButton* m_pRefresh;
    QPushButton* m_pOk;
    QLabel* m_pStatus;
    std::vector<KvDeviceRecord> m_Found;
    KvDeviceRecord m_Chosen;
    bool m_bSearching = false;
    bool m_bSearchedOnce = false;
    std::jthread m_Worker;
};
