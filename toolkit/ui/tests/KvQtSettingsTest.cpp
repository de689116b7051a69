// The Qt programs' settings through the toolkit's interface: real INI files
// in a temporary configuration folder, read back by a fresh object and by the
// toolkit's own INI reader.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "KvIniSettings.h"
#include "KvQtSettings.h"

TEST(KvQtSettings, ValuesRoundTripThroughTheFileWithoutRegardToCase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    KvUseQtSettings();
    {
        std::unique_ptr<KvSettings> settings = KvOpenSettings("Kovra Test Program");
        ASSERT_NE(dynamic_cast<KvQtSettings*>(settings.get()), nullptr);
        settings->SetInt("", "Buffer Queue Size", 8);
        settings->SetInt("KvFrameSavingDlg", "mImgCount", 25);
        settings->SetString("KvFrameSavingDlg", "Location0", "/tmp/frames");
        // Another spelling reaches the same entry.
        settings->SetInt("", "buffer queue size", 16);
        ASSERT_EQ(settings->Flush(), KvCode::OK);
    }
    const std::string path = folder.filePath("Varkel Inc/Kovra Test Program.ini").toStdString();
    KvIniSettings file{KvString(path)};
    EXPECT_FALSE(file.LoadFailed());
    EXPECT_EQ(file.GetInt("", "Buffer Queue Size", 0), 16);
    EXPECT_EQ(file.GetInt("kvframesavingdlg", "MIMGCOUNT", 0), 25);
    EXPECT_EQ(file.GetString("KvFrameSavingDlg", "Location0"), "/tmp/frames");

    std::unique_ptr<KvSettings> again = KvOpenSettings("Kovra Test Program");
    EXPECT_EQ(again->GetInt("", "BUFFER QUEUE SIZE", 0), 16);
    EXPECT_EQ(again->GetInt("", "Missing", 77), 77);
    EXPECT_TRUE(again->Contains("kvframesavingdlg", "location0"));
    again->Remove("KVFRAMESAVINGDLG", "LOCATION0");
    EXPECT_FALSE(again->Contains("KvFrameSavingDlg", "Location0"));
    KvSetSettingsFactory({});
}
