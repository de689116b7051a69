#pragma once
// Tessary as its main makes it, on a configuration folder of its own, its
// message boxes recorded; the maker's GUI library installed where the
// program looks for it.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "KvApp.h"
#include "KvDeviceDlg.h"
#include "KvMessageBoxRecorder.h"
#include "KvPropertySheet.h"
#include "KvToolkitDialogs.h"
#include "KvUiTest.h"
#include "TessaryOptions.h"

class TessaryFixture : public ::testing::Test {
protected:
    TessaryFixture() {
        EXPECT_TRUE(m_Folder.isValid());
        KvInstallToolkitDialogs();
    }

    // The settings file as Tessary keeps it.
    QString IniPath() const { return m_Folder.filePath("Varkel Inc/Tessary.ini"); }
    // Puts values into the settings file before the program starts.
    void Store(const char* key, int value) const {
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.setValue(QString::fromLatin1(key), value);
    }

    void StartApp(std::vector<KvPageEntry> extraPages = {}) {
        KvAppOptions options = TessaryOptions(m_Folder.path());
        for (KvPageEntry& entry : extraPages) {
            options.m_Pages.push_back(std::move(entry));
        }
        m_pApp = std::make_unique<KvApp>(options);
        m_pApp->Start({});
        m_pPage = dynamic_cast<KvDeviceDlg*>(m_pApp->GetPage(KvPageRole::Connection));
        ASSERT_NE(m_pPage, nullptr);
    }

    // Ends the program as Exit does: the settings are written.
    void EndApp() { m_pApp.reset(); }

    void Detect(const QString& ip) {
        KvWhenModal([ip](QDialog* dialog) { EXPECT_TRUE(KvPickDevice(dialog, ip)); });
        ASSERT_TRUE(KvClick(m_pPage, KvDeviceDlg::ID_DETECT));
        KvPumpEvents();
    }

    // Detects the device and connects; the connection must succeed.
    void DetectAndConnect(const QString& ip) {
        Detect(ip);
        ASSERT_TRUE(KvClick(m_pPage, KvDeviceDlg::ID_CONNECT));
        ASSERT_NE(m_pApp->GetDeviceSet(), nullptr) << LastText();
    }

    QString Field(int id) const { return KvFindControl<QLineEdit>(m_pPage, id)->text(); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const KvMessageBoxRequest& r : m_Boxes.Shown()) {
            texts.push_back(r.m_sText.str());
        }
        return texts;
    }
    std::string LastText() const { return Texts().empty() ? "" : Texts().back(); }

    QTemporaryDir m_Folder;
    KvMessageBoxRecorder m_Boxes;
    std::unique_ptr<KvApp> m_pApp;
    KvDeviceDlg* m_pPage = nullptr;
};
