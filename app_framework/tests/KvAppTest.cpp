// The application object without a device: the start-up load, the
// configuration files through real files, the menu and the settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "KvAppCommands.h"
#include "KvAppFixture.h"
#include "KvConfigSelectionDialog.h"
#include "KvFileDialog.h"
#include "KvIniSettings.h"
#include "KvPropertySheet.h"
#include "KvUiTest.h"

namespace P = KvConfigParam;

namespace {

// Seeded with -1, a value none of the tests expect, so a read that leaves it unwritten makes the
// comparison fail instead of passing by chance.
int64_t Current(const KvConfig& config) {
    int64_t current = -1;
    config.GetParameter(P::CURRENT_DEVICE, current);
    return current;
}

// Answers the next file dialog with the path.
void ChooseFile(const QString& path) {
    // The handler has to be registered before the call that opens the dialog, as Save does below;
    // the assertion inside the lambda only ends the lambda, not the test.
    KvWhenModal([path](QDialog* dialog) {
        auto* files = qobject_cast<KvFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(path);
        files->accept();
    });
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty string, so the comparisons that use it fail
    // instead of the helper throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

using KvAppTest = KvAppFixture;

// In both cases the stored current index is overruled. With "right" as the second name the stored
// 1 gives way to 0, the first entry. With "Default" as the second name the stored 0 gives way to
// 1, the entry with that name.
TEST_F(KvAppTest, ACommandLineFileLoadsWithoutAQuestionAndTheDefaultEntryDecides) {
    struct Case {
        const char* m_pSecondName;
        int64_t m_nStoredCurrent;
        int64_t m_nCurrent;
    };
    // Without a device called "Default" the first entry becomes current.
    for (const Case c : {Case{"right", 1, 0}, Case{"Default", 0, 1}}) {
        const QString file = WriteConfigFile(
            "start.xml",
            {{"left", "[127.0.14.40]", "VKR-Q1"}, {c.m_pSecondName, "[127.0.14.41]", "VKR-Q2"}},
            c.m_nStoredCurrent);
        auto app = MakeApp();
        app->Start({file});
        // No box text was recorded, so loading a file named on the command line asked nothing.
        EXPECT_TRUE(Texts().empty());
        EXPECT_EQ(app->mConfig.GetDeviceCount(), 2u);
        EXPECT_EQ(Current(app->mConfig), c.m_nCurrent) << c.m_pSecondName;
        EXPECT_EQ(app->GetCurrentFile(), file);
    }
    // A file that is not there starts the program without a word.
    auto app = MakeApp();
    // The missing file yields no message and no devices, instead of an error box.
    app->Start({Path("missing.xml")});
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(app->mConfig.GetDeviceCount(), 0u);
}

// The first app only stores the reuse flag; it is written when the app goes away, so every later
// MakeApp starts with it set.
TEST_F(KvAppTest, TheLastConfigurationIsOfferedOnlyWhenItHoldsADevice) {
    {
        auto app = MakeApp();
        app->Settings().m_bReuseLastSettings = true;
    }
    QString last;
    {
        auto app = MakeApp();
        // The path is read from a separate app, so that app is destroyed before any file is put
        // there.
        last = app->GetLastConfigPath();
        EXPECT_TRUE(last.endsWith("Varkel Inc/Kovra GigEVision Application/last_config.xml"))
            << last.toStdString();
    }
    // QFile::copy does not create folders, so the application's settings folder is made first.
    QDir().mkpath(QFileInfo(last).absolutePath());
    // An empty configuration is passed over without a question.
    WriteConfigFile("empty.xml", {});
    // An empty configuration is copied into the last-file slot, and Start must pass it over
    // without a box.
    QFile::copy(Path("empty.xml"), last);
    MakeApp()->Start({});
    EXPECT_TRUE(Texts().empty());

    // QFile::copy refuses to overwrite an existing file, so the empty one is removed before the
    // one-device file replaces it.
    QFile::remove(last);
    QFile::copy(WriteConfigFile("one.xml", {{"bench", "[127.0.14.42]", "VKR-R1"}}), last);
    // NO comes first so that the refused reuse leaves 0 devices; YES then loads the single bench
    // entry and leaves 1.
    for (const int answer : {KvID::NO, KvID::YES}) {
        // The answer is queued before Start because the question is modal and is shown during
        // Start.
        m_Boxes.QueueAnswer(answer);
        auto app = MakeApp();
        app->Start({});
        EXPECT_EQ(m_Boxes.Shown().back().m_sText,
                  "Do you want to re-use the most recently used configuration?");
        EXPECT_EQ(m_Boxes.Shown().back().m_sCaption, "Kovra GigEVision Application");
        EXPECT_EQ(app->mConfig.GetDeviceCount(), answer == KvID::YES ? 1u : 0u);
    }
}

TEST_F(KvAppTest, AtExitTheConfigurationGoesToTheLastFileWhateverFileWasOpen) {
    const QString opened = WriteConfigFile("opened.xml", {{"bench", "[127.0.14.43]", "VKR-Q1"}});
    const std::string before = ReadFile(opened);
    QString last;
    {
        auto app = MakeApp();
        // The reuse flag is set on this app, and Finish is then expected to write the renamed
        // device into the last-file path, not into the opened file.
        app->Settings().m_bReuseLastSettings = true;
        app->Start({opened});
        app->mConfig.SetParameter(P::DEVICE_NAME, "renamed");
        app->Finish();
        // The path is taken before the block ends, while the app still exists.
        last = app->GetLastConfigPath();
    }
    EXPECT_EQ(ReadFile(opened), before) << "the file that was open is left alone";
    KvXMLDocument doc;
    // The last file is loaded back through the XML document to prove it is a real configuration
    // file with the expected root element.
    ASSERT_EQ(doc.LoadDocument(KvString(last.toStdString())), KvCode::OK);
    KvString root;
    doc.GetElementName(root);
    EXPECT_EQ(root, "Camera_Interface_Application");
    KvConfig saved;
    ASSERT_EQ(saved.LoadFromXML(doc), KvCode::OK);
    EXPECT_EQ(ConfigText(saved, P::DEVICE_NAME), "renamed");
}

TEST_F(KvAppTest, SaveAsNewAndLoadRoundTripThroughRealFiles) {
    auto app = MakeApp();
    app->Start({});
    app->mConfig.AddDevice();
    app->mConfig.SetParameter(P::DEVICE_NAME, "bench-7");
    app->mConfig.SetParameter(P::IP_ADDRESS, "[127.0.14.44]");
    app->mConfig.SetParameter(P::CAMERA_TYPE, "VKR-S1");

    // Nothing named yet: Save asks for a name, and makes the file.
    const QString file = Path("saved.xml");
    // Nothing has been named yet, so Save opens the file dialog; the answer has to be in place
    // first.
    ChooseFile(file);
    // On failure the message count is printed, to show whether a box interrupted the save.
    ASSERT_EQ(app->Save(), KvCode::OK) << Texts().size();
    EXPECT_EQ(app->GetCurrentFile(), file);
    // The saved text carries the application root element with its version attribute.
    EXPECT_NE(ReadFile(file).find("<Camera_Interface_Application version=\"2.3\">"),
              std::string::npos);

    // New empties the configuration after its question.
    m_Boxes.QueueAnswer(KvID::NO);
    ASSERT_TRUE(KvTrigger(app->GetSheet(), KvCmd::NEW));
    EXPECT_EQ(Texts().back(), "All your current settings will be lost!\nSave?");
    EXPECT_EQ(app->mConfig.GetDeviceCount(), 0u);
    // After New, the current file falls back to the last-configuration path.
    EXPECT_EQ(app->GetCurrentFile(), app->GetLastConfigPath());
    // New with nothing set up does nothing at all.
    const size_t shown = m_Boxes.Shown().size();
    // The configuration is empty now, so a second New must not show any box; the count of shown
    // boxes stays the same.
    ASSERT_TRUE(KvTrigger(app->GetSheet(), KvCmd::NEW));
    EXPECT_EQ(m_Boxes.Shown().size(), shown);

    KvErrorInterface error;
    KvString name, type;
    // The last argument is false, so the network part of the file is loaded as well as the camera,
    // and the outputs get the device name and camera type.
    ASSERT_EQ(app->LoadConfigurationFile(file, error, name, type, false), KvCode::OK)
        << error.GetInfoString().str();
    EXPECT_EQ(name, "bench-7");
    EXPECT_EQ(type, "VKR-S1");
    EXPECT_EQ(ConfigText(app->mConfig, P::IP_ADDRESS), "[127.0.14.44]");
    EXPECT_EQ(app->GetCurrentFile(), file);
    KvErrorInfo info;
    // The error interface still names KvApp as its source even after a successful load.
    error.GetErrorInfo(&info);
    EXPECT_EQ(info.m_sSourceFile, "KvApp");
}

TEST_F(KvAppTest, ARefusedFileSaysWhyAndChangesNothing) {
    const QString good = WriteConfigFile("good.xml", {{"bench", "[127.0.14.45]", "VKR-Q1"}});
    std::string outOfRange = ReadFile(good);
    // ">300<" is five characters; replacing it with ">-5<" puts a value out of its range into an
    // otherwise valid file. The assertion makes sure the written file holds that value.
    const size_t at = outOfRange.find(">300<");
    ASSERT_NE(at, std::string::npos);
    outOfRange.replace(at, 5, ">-5<");
    struct Case {
        QString m_sPath;
        KvResult m_nCode;
        const char* m_pSays;
    };
    // One case for each way a file is refused. The empty-root case expects an empty text, which
    // any message contains, since find("") returns 0.
    const Case cases[] = {
        {WriteText("broken.xml", "<Camera_Interface_Application><KvConfig>"), KvCode::BAD_XML,
         "line"},
        {WriteText("foreign.xml", "<html><body/></html>"), KvCode::WRONG_STATE,
         "not a configuration file"},
        {WriteText("range.xml", outOfRange), KvCode::INVALID_ARGUMENT, "range"},
        {WriteText("empty.xml", "<Camera_Interface_Application/>"), KvCode::NOT_FOUND, ""},
    };
    auto app = MakeApp();
    app->Start({good});
    // Marking the configuration as modified makes each load ask about the unsaved settings first.
    app->SetConfigModified(true);
    for (const Case& c : cases) {
        // YES continues past the question, so the refusal comes from the file itself.
        m_Boxes.QueueAnswer(KvID::YES);  // continue without saving
        KvErrorInterface error;
        // "untouched" shows that a refused load leaves the name output unwritten.
        KvString name = "untouched", type;
        EXPECT_EQ(app->LoadConfigurationFile(c.m_sPath, error, name, type, false), c.m_nCode)
            << c.m_sPath.toStdString();
        EXPECT_EQ(error.GetErrorInfo(), c.m_nCode);
        EXPECT_NE(Texts().back().find(c.m_pSays), std::string::npos) << Texts().back();
        EXPECT_EQ(name, "untouched");
        EXPECT_EQ(app->mConfig.GetDeviceCount(), 1u);
        EXPECT_EQ(ConfigText(app->mConfig, P::IP_ADDRESS), "[127.0.14.45]");
        EXPECT_EQ(app->GetCurrentFile(), good);
        // The modified flag survives a refused load, so the unsaved settings can still be saved.
        EXPECT_TRUE(app->IsConfigModified()) << "the unsaved camera settings are still there";
    }
    // A user who wants to keep the unsaved settings stops the load.
    m_Boxes.QueueAnswer(KvID::NO);
    KvErrorInterface error;
    KvString name, type;
    // NO to the unsaved-settings question stops the load before the file is read, and the load
    // returns ABORTED.
    EXPECT_EQ(app->LoadConfigurationFile(good, error, name, type, false), KvCode::ABORTED);
    EXPECT_EQ(error.GetInfoString(), "User aborted");
}

TEST_F(KvAppTest, IgnoringConnectivityLoadsOneCameraChosenFromTheFile) {
    // The four camera entries test the list rules. The blank-padded name is trimmed to "left cam".
    // The empty name and the whitespace-only name become numbered unnamed entries. The entry
    // without a type is left out, so three rows appear.
    const QString file =
        WriteText("cameras.xml",
                  "<Camera_Interface_Application>"
                  "<camera name=\" \tleft cam\r\n\" type=\"VKR-Q1\"/>"
                  "<camera name=\"\" type=\"VKR-R1\"/><camera name=\"no type\"/>"
                  "<camera name=\"  \" type=\"VKR-T2\"/></Camera_Interface_Application>");
    auto app = MakeApp();
    app->Start({});
    // The flag is set after Start, so it applies only to the loads that follow.
    app->Settings().m_bIgnoreConnectivity = true;
    KvErrorInterface error;
    // "x" shows that the name is overwritten on success: the chosen entry's trimmed name is the
    // empty string.
    KvString name = "x", type;
    // Without a device set up it takes the force flag.
    EXPECT_EQ(app->LoadConfigurationFile(file, error, name, type, false), KvCode::WRONG_STATE);
    EXPECT_EQ(Texts().back(),
              "You need a currently set-up device in order to load a camera\nconfiguration from "
              "a configuration file!");
    EXPECT_EQ(error.GetInfoString(), "Invalid configuration");

    QStringList listed;
    KvWhenModal([&](QDialog* dialog) {
        auto* list = KvFindControl<QListWidget>(dialog, KvConfigSelectionDialog::ID_LIST);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            listed << list->item(i)->text();
        }
        // OK without a choice keeps the dialog open with its message.
        KvClick(dialog, 1);
        EXPECT_TRUE(dialog->isVisible());
        // Row 2 is the whitespace-only name, whose type is VKR-T2 and whose trimmed name is empty.
        list->setCurrentRow(2);
        KvClick(dialog, 1);
    });
    ASSERT_EQ(app->LoadConfigurationFile(file, error, name, type, true), KvCode::OK);
    EXPECT_EQ(listed, (QStringList{"left cam", "<Unnamed configuration #1>",
                                   "<Unnamed configuration #2>"}));
    EXPECT_EQ(Texts().back(), "You need to select a configuration!");
    EXPECT_EQ(name, "");
    EXPECT_EQ(type, "VKR-T2");
    // Only the camera part was taken, so the network part adds no device.
    EXPECT_EQ(app->mConfig.GetDeviceCount(), 0u) << "the network part of the file is not loaded";

    // A file of one camera has it chosen already.
    const QString one = WriteText("one.xml",
                                  "<Camera_Interface_Application><camera name=\"solo\" "
                                  "type=\"VKR-S2\"/></Camera_Interface_Application>");
    // With a single entry the row is already chosen, so OK is pressed straight away.
    KvWhenModal([](QDialog* dialog) { KvClick(dialog, 1); });
    ASSERT_EQ(app->LoadConfigurationFile(one, error, name, type, true), KvCode::OK);
    EXPECT_EQ(name, "solo");
    EXPECT_EQ(type, "VKR-S2");
}

TEST_F(KvAppTest, TheMenuCarriesItsCommandsTextsAndAccelerators) {
    auto app = MakeApp();
    app->Start({});
    // Each entry is a command id, the action text with its tab-separated accelerator, and the key
    // sequence the action must carry.
    const struct {
        int m_nId;
        const char* m_pText;
        const char* m_pShortcut;
    } menu[] = {
        {57600, "&New\tCtrl+N", "Ctrl+N"},
        {57601, "&Open...\tCtrl+O", "Ctrl+O"},
        {57603, "&Save...\tCtrl+S", "Ctrl+S"},
        {32778, "Save &As...\tCtrl+V", "Ctrl+V"},
        {32782, "Save adapter as index", ""},
        {32814, "Ignore connectivity information", ""},
        {57665, "E&xit", ""},
        {32779, "Reset Camera", ""},
        {32807, "&Reset IP Device", ""},
        {3, "&Test connection", ""},
        {6, "Re&connect", ""},
        {32817, "Sa&ve device configuration to flash...", ""},
        {32848, "Color Adjustments", ""},
        {32811, "Run &Information Gathering Tool...", ""},
        {32812, "Run &Driver Statistics Tool...", ""},
        {32815, "Run Driver Installation Tool...", ""},
        {32810, "&Options...", ""},
        {32800, "Set PLC Interrupt count to 0", ""},
        {57664, "&About...", ""},
    };
    for (const auto& item : menu) {
        QAction* action = KvFindCommand(app->GetSheet(), item.m_nId);
        ASSERT_NE(action, nullptr) << item.m_nId;
        EXPECT_EQ(action->text(), item.m_pText);
        // An empty shortcut string makes an empty QKeySequence, so entries with no accelerator
        // must have none.
        EXPECT_EQ(action->shortcut(), QKeySequence(item.m_pShortcut)) << item.m_pText;
    }
    KvPropertySheet* sheet = app->GetSheet();
    EXPECT_EQ(sheet->windowTitle(), "Kovra GigEVision Application");
    EXPECT_EQ(sheet->GetButton(KvCmd::HELP)->text(), "&Help");
    EXPECT_EQ(sheet->GetButton(KvCmd::CAMINFO)->text(), "&CamInfo");
    EXPECT_EQ(sheet->GetButton(KvCmd::GENICAM)->text(), "&Gen<i>Cam");
    EXPECT_EQ(sheet->GetButton(KvPropertySheet::ID_APPLY)->text(), "A&pply");
    // The sheet hides its OK button and keeps Apply.
    EXPECT_FALSE(sheet->GetButton(KvPropertySheet::ID_OK)->isVisible());

    // Test connection: only with a configured address, while nothing is connected.
    auto test = [&] { return KvFindCommand(sheet, KvCmd::TEST_CONNECTION)->isEnabled(); };
    // With no device at all the command is disabled.
    EXPECT_FALSE(test());
    app->mConfig.AddDevice();
    // An empty field, empty brackets and the all-zero address all count as no configured address.
    for (const char* ip : {"", "[]", "[0.0.0.0]"}) {
        app->mConfig.SetParameter(P::IP_ADDRESS, ip);
        app->UpdateMenu();
        EXPECT_FALSE(test()) << ip;
    }
    app->mConfig.SetParameter(P::IP_ADDRESS, "[127.0.14.46]");
    app->UpdateMenu();
    EXPECT_TRUE(test());
    // These commands need a live connection, so they stay disabled while only an address is set.
    for (const int id : {KvCmd::RESET_CAMERA, KvCmd::RECONNECT, KvCmd::COLOR_ADJUSTMENTS,
                         KvCmd::RESET_IP_DEVICE, KvCmd::SAVE_TO_FLASH}) {
        EXPECT_FALSE(KvFindCommand(sheet, id)->isEnabled()) << id;
    }
    // The toggles keep their state in the settings.
    ASSERT_TRUE(KvTrigger(sheet, KvCmd::IGNORE_CONNECTIVITY));
    EXPECT_TRUE(KvFindCommand(sheet, KvCmd::IGNORE_CONNECTIVITY)->isChecked());
    EXPECT_TRUE(app->Settings().m_bIgnoreConnectivity);
}

TEST_F(KvAppTest, WithoutAFolderOfItsOwnTheProgramUsesTheXdgConfigurationFolder) {
    // Points the XDG configuration folder at the fixture's folder before the app is built directly
    // from default options, not through MakeApp.
    qputenv("XDG_CONFIG_HOME", m_Folder.path().toUtf8());
    {
        KvApp app(KvAppOptions{});
        EXPECT_EQ(app.GetLastConfigPath(),
                  Path("Varkel Inc/Kovra GigEVision Application/last_config.xml"));
        // The timeout is written to the ini file when the app goes out of scope.
        app.Settings().m_nAnswerTimeout = 700;
    }
    KvIniSettings written{
        KvString(Path("Varkel Inc/Kovra GigEVision Application.ini").toStdString())};
    // The INI key names differ from the settings fields, so they are read back by the names the
    // file uses.
    EXPECT_EQ(written.GetInt("", "DefaultAnswerTimeout", 0), 700);
}

TEST_F(KvAppTest, SettingsOfTheProgramAndItsConnectionPageSurviveIt) {
    {
        auto app = MakeApp();
        app->Start({});
        // Both values are stored when the app leaves the block.
        app->Settings().m_nPacketSize = 8000;
        app->Settings().m_bSelectGEVOverAluvo = true;
    }
    const QString file = Path("Varkel Inc/Kovra GigEVision Application.ini");
    KvIniSettings written{KvString(file.toStdString())};
    EXPECT_EQ(written.GetInt("", "DefaultPacketSize", 0), 8000);
    EXPECT_EQ(written.GetInt("", "SelectGEVOverALUVO", 0), 1);
    // Unchanged options are written too. The fallbacks of -1 tell a missing key apart from a
    // stored 0 or 1.
    EXPECT_EQ(written.GetInt("", "ForceIPOnConnect", -1), 0);
    EXPECT_EQ(written.GetInt("", "Automatic Internal Reconnection", -1), 1);
    EXPECT_EQ(written.GetInt("", "Interrupt Port Keep Alive", -1), 1);
    // A new app reads the ini file, so the changed values come back.
    auto again = MakeApp();
    EXPECT_EQ(again->Settings().m_nPacketSize, 8000u);
    EXPECT_TRUE(again->Settings().m_bSelectGEVOverAluvo);
}
