/*
 * Each test gets an application whose configuration lives in its own temporary folder, and the
 * message boxes shown are recorded so tests can read their texts. MakeApp builds the app with the
 * given pages, by default the connection page alone. WriteConfigFile saves device entries through
 * the configuration and XML classes the program itself uses, and WriteText writes raw bytes. Every
 * path resolves inside m_Folder, which QTemporaryDir removes when the fixture is destroyed.
 */
#pragma once
// An application object on a configuration folder of its own, its message
// boxes recorded, and configuration files written as the program writes them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "KvApp.h"
#include "KvDeviceDlg.h"
#include "KvMessageBoxRecorder.h"
#include "KvXMLDocument.h"

struct KvTestDevice {
    std::string m_sName;
    std::string m_sIp;  // "[a.b.c.d]"
    std::string m_sType;
    int64_t m_nMode = 6;  // GigE Vision sockets
};

class KvAppFixture : public ::testing::Test {
protected:
    // Checked at construction, so every later Path points into a real directory.
    KvAppFixture() { EXPECT_TRUE(m_Folder.isValid()); }

    static std::vector<KvPageEntry> ConnectionOnly() {
        return {KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection)};
    }

    std::unique_ptr<KvApp> MakeApp(std::vector<KvPageEntry> pages = ConnectionOnly()) {
        KvAppOptions options;
        options.m_sConfigFolder = m_Folder.path();
        options.m_Pages = std::move(pages);
        return std::make_unique<KvApp>(options);
    }

    QString Path(const QString& name) const { return m_Folder.filePath(name); }

    // A configuration file with these device entries, current entry `current`.
    QString WriteConfigFile(const QString& name, const std::vector<KvTestDevice>& devices,
                            int64_t current = 0) const {
        KvConfig config;
        for (const KvTestDevice& d : devices) {
            config.AddDevice();
            config.SetParameter(KvConfigParam::DEVICE_NAME, KvString(d.m_sName));
            config.SetParameter(KvConfigParam::IP_ADDRESS, KvString(d.m_sIp));
            config.SetParameter(KvConfigParam::CAMERA_TYPE, KvString(d.m_sType));
            config.SetParameter(KvConfigParam::COMMUNICATION_MODE, d.m_nMode);
            config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{300});
        }
        config.SetParameter(KvConfigParam::CURRENT_DEVICE, current);
        KvXMLDocument doc;
        doc.CreateDocument("Camera_Interface_Application");
        EXPECT_EQ(config.SaveToXML(doc), KvCode::OK);
        const QString path = Path(name);
        EXPECT_EQ(doc.SaveDocument(KvString(path.toStdString())), KvCode::OK);
        return path;
    }

    QString WriteText(const QString& name, const std::string& text) const {
        const QString path = Path(name);
        // Binary mode writes the text byte for byte, with no newline translation.
        FILE* file = std::fopen(path.toStdString().c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path;
    }

    // One string per recorded box, in the order Shown() returns them.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const KvMessageBoxRequest& r : m_Boxes.Shown()) {
            texts.push_back(r.m_sText.str());
        }
        return texts;
    }

    static KvString ConfigText(const KvConfig& config, uint32_t id) {
        KvString value;
        config.GetParameter(id, value);
        return value;
    }

    QTemporaryDir m_Folder;
    KvMessageBoxRecorder m_Boxes;
};
