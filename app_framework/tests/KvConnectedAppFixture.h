#pragma once
// An application with KovraGEV's framework pages, connected to a kvsim by its
// connection page as a user does it: detect by address, choose the path,
// Connect.
#include <QTreeWidget>

#include "KvAppFixture.h"
#include "KvDeviceDlg.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"
#include "SimKvsim.h"

class KvConnectedAppFixture : public KvAppFixture {
protected:
    void SetUp() override { KvInstallToolkitDialogs(); }

    void StartApp(std::vector<KvPageEntry> pages) {
        m_pApp = MakeApp(std::move(pages));
        m_pApp->Start({});
        m_pConnection = dynamic_cast<KvDeviceDlg*>(m_pApp->GetPage(KvPageRole::Connection));
    }

    // Finds the device at ip and connects it, through the GenICam node tree
    // (a GigE Vision device) or the camera family's configurator.
    void Connect(const QString& ip, bool genicam) {
        KvWhenModal([ip](QDialog* dialog) { EXPECT_TRUE(KvPickDevice(dialog, ip)); });
        ASSERT_TRUE(KvClick(m_pConnection, KvDeviceDlg::ID_DETECT));
        KvPumpEvents();
        if (genicam) {
            KvClick(m_pConnection, KvDeviceDlg::ID_USE_GENICAM);
        }
        ASSERT_TRUE(KvClick(m_pConnection, KvDeviceDlg::ID_CONNECT));
        ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << (Texts().empty() ? "" : Texts().back());
    }

    // The text of a row and column of a list.
    static QString Cell(QWidget* root, int listId, int row, int column) {
        auto* list = KvFindControl<QTreeWidget>(root, listId);
        QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
        return item ? item->text(column) : QString();
    }

    std::unique_ptr<KvApp> m_pApp;
    KvDeviceDlg* m_pConnection = nullptr;
};
