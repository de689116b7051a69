// The XML source selection on a device connected to the simulated camera,
// whose two URLs name its file in memory (plain and packed).
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

#include "GenICamXMLDlg.h"
#include "GigEVisionTestCamera.h"
#include "KvDialogHook.h"
#include "KvGigEVisionDialogs.h"
#include "KvMessageBoxRecorder.h"
#include "KvUiTest.h"

namespace P = KvGigEVisionParam;
using Id = GenICamXMLDlg::Control;

namespace {

QString Text(QWidget* dialog, int id) {
    auto* edit = KvFindControl<QLineEdit>(dialog, id);
    // A missing control gives "<missing>" instead of a null dereference, and every check below
    // then fails readably.
    return edit ? edit->text() : QStringLiteral("<missing>");
}

// Members are destroyed in reverse order, so m_Device goes before the camera it may still be
// connected to.
class GenICamXMLDlgTest : public testing::Test {
protected:
    // A fatal assertion here only returns from the helper; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void Connect(const char* address) {
        m_pCamera = std::make_unique<GigEVisionTestCamera>(address);
        ASSERT_EQ(m_Device.Connect(m_pCamera->m_Config, 0), KvCode::OK)
            << m_Device.GetInfoString().str();
    }

    std::unique_ptr<GigEVisionTestCamera> m_pCamera;
    KvGigEVisionDevice m_Device;
    KvMessageBoxRecorder m_Boxes;
};

}  // namespace

TEST_F(GenICamXMLDlgTest, OpensOnTheFirstUrlAndEnablesWhatEachChoiceNeeds) {
    ASSERT_NO_FATAL_FAILURE(Connect("127.0.142.12"));
    GenICamXMLDlg dialog(m_Device);
    EXPECT_EQ(dialog.windowTitle(), "GenICam XML selection");
    // Both URLs start with "Local:", which names a file held in the camera's memory.
    EXPECT_TRUE(Text(&dialog, Id::FIRST_URL).startsWith("Local:"));
    EXPECT_TRUE(Text(&dialog, Id::SECOND_URL).startsWith("Local:"));
    EXPECT_EQ(Text(&dialog, Id::VENDOR), "Quenlo");
    EXPECT_EQ(Text(&dialog, Id::MODEL), "gige_vision");
    EXPECT_TRUE(Text(&dialog, Id::FILENAME).isEmpty());
    EXPECT_TRUE(KvFindControl<QRadioButton>(&dialog, Id::FIRST_URL_RADIO)->isChecked());

    // For each choice: the controls that are enabled with it.
    const int fields[] = {Id::FIRST_URL, Id::FIRST_URL_LABEL, Id::SECOND_URL, Id::SECOND_URL_LABEL,
                          Id::VENDOR,    Id::VENDOR_LABEL,    Id::MODEL,      Id::MODEL_LABEL,
                          Id::FILENAME,  Id::FILENAME_LABEL,  Id::BROWSE};
    const struct {
        int radio;
        std::set<int> enabled;
    } choices[] = {
        {Id::FIRST_URL_RADIO, {Id::FIRST_URL, Id::FIRST_URL_LABEL}},
        {Id::SECOND_URL_RADIO, {Id::SECOND_URL, Id::SECOND_URL_LABEL}},
        {Id::REPOSITORY_RADIO, {Id::VENDOR, Id::VENDOR_LABEL, Id::MODEL, Id::MODEL_LABEL}},
        {Id::FILE_RADIO, {Id::FILENAME, Id::FILENAME_LABEL, Id::BROWSE}},
    };
    // Each radio click must leave exactly its own set of fields enabled and every other listed
    // control disabled. That includes BROWSE, which is enabled only for the file choice.
    for (const auto& choice : choices) {
        ASSERT_TRUE(KvClick(&dialog, choice.radio)) << choice.radio;
        for (int field : fields) {
            EXPECT_EQ(KvIsEnabled(&dialog, field), choice.enabled.count(field) == 1)
                << "radio " << choice.radio << ", control " << field;
        }
    }
}

TEST_F(GenICamXMLDlgTest, OkRefusesAnIncompleteChoiceAndSetsTheSourceOfAComplete) {
    ASSERT_NO_FATAL_FAILURE(Connect("127.0.142.13"));
    QApplication::setApplicationDisplayName("Explorer Test");
    GenICamXMLDlg dialog(m_Device);
    const struct {
        int radio;
        int emptied;
        const char* message;
    } refusals[] = {
        {Id::REPOSITORY_RADIO, Id::VENDOR, "Invalid vendor!"},
        {Id::REPOSITORY_RADIO, Id::MODEL, "Invalid model!"},
        {Id::FILE_RADIO, Id::FILENAME, "Invalid Filename!"},
    };
    // Each round refills vendor and model first, so only the one field named in the case is
    // invalid when OK is pressed.
    for (const auto& r : refusals) {
        ASSERT_TRUE(KvClick(&dialog, Id::REPOSITORY_RADIO));
        ASSERT_TRUE(KvType(&dialog, Id::VENDOR, "Quenlo"));
        ASSERT_TRUE(KvType(&dialog, Id::MODEL, "gige_vision"));
        ASSERT_TRUE(KvClick(&dialog, r.radio));
        if (r.emptied != Id::FILENAME) {  // read-only, and empty until a file is chosen
            ASSERT_TRUE(KvType(&dialog, r.emptied, ""));
        }
        ASSERT_TRUE(KvClick(&dialog, Id::OK));
        ASSERT_FALSE(m_Boxes.Shown().empty());
        EXPECT_EQ(m_Boxes.Shown().back().m_sText.str(), r.message);
        // The caption is the application display name set at the start of this test.
        EXPECT_EQ(m_Boxes.Shown().back().m_sCaption.str(), "Explorer Test");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Exactly three boxes, one per refusal, so no other step raised one.
    EXPECT_EQ(m_Boxes.Shown().size(), 3u);

    // The source is the device's to keep while it is connected; the dialog
    // runs while the connection is being made, before it is locked.
    ASSERT_EQ(m_Device.Disconnect(), KvCode::OK);
    ASSERT_TRUE(KvClick(&dialog, Id::REPOSITORY_RADIO));
    ASSERT_TRUE(KvType(&dialog, Id::VENDOR, "Varkel"));
    ASSERT_TRUE(KvType(&dialog, Id::MODEL, "KvSimGigE"));
    ASSERT_TRUE(KvClick(&dialog, Id::OK));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The repository choice is stored as "Repository:" followed by vendor and model separated by
    // ";". The location parameter shows the device parsed that text.
    EXPECT_EQ(TextParam(m_Device, P::XML_SOURCE), "Repository:Varkel;KvSimGigE");
    EXPECT_EQ(TextParam(m_Device, P::XML_LOCATION), "repository") << "the source was parsed";
}

TEST_F(GenICamXMLDlgTest, InteractiveConnectionLoadsTheFileChosenInTheFileDialog) {
    TempFolder folder;
    const std::string path = folder.File("camera.xml", SimGenICamXml());
    m_pCamera = std::make_unique<GigEVisionTestCamera>("127.0.142.14");
    // With the source set to "interactive", Connect itself opens the XML selection dialog modally,
    // and the handler below drives it.
    m_Device.SetParameter(P::XML_SOURCE, KvString("interactive"));
    KvInstallGigEVisionDialogs();

    KvWhenModal([&](QDialog* dialog) {
        // After a failure the dialog is closed, so that the test ends.
        const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        EXPECT_EQ(dialog->windowTitle(), "GenICam XML selection");
        ASSERT_TRUE(KvClick(dialog, Id::FILE_RADIO));
        // The user picks the file in the open-file dialog.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(files)->accept();
        });
        ASSERT_TRUE(KvClick(dialog, Id::BROWSE));
        EXPECT_EQ(Text(dialog, Id::FILENAME).toStdString(), path);
        EXPECT_TRUE(KvClick(dialog, Id::OK));
    });
    const KvResult connected = m_Device.Connect(m_pCamera->m_Config, 0);
    // Both handlers are cleared before the assertion, so a failed connection still leaves none
    // installed for later tests.
    KvSetDialogHandler(KV_DIALOG_GENICAM_XML, {});
    KvSetDialogHandler(KV_DIALOG_GIGE_SHEET, {});
    ASSERT_EQ(connected, KvCode::OK) << m_Device.GetInfoString().str();
    // The file choice is stored as "File:" followed by the full path.
    EXPECT_EQ(TextParam(m_Device, P::XML_SOURCE), "File:" + path);
    EXPECT_TRUE(m_Boxes.Shown().empty());
}
