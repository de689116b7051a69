// The XML source selection on a device connected to the simulated camera,
// whose two URLs name its file in memory (plain and packed).
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "GenICamXMLDlg.h"
#include "GigEVisionTestCamera.h"
#include "KvDialogHook.h"
#include "KvMessageBoxRecorder.h"

namespace P = KvGigEVisionParam;
using Id = GenICamXMLDlg::Control;

namespace {

class GenICamXMLDlgTest : public testing::Test {
protected:
    template <class W = QWidget>
    static W* Control(QDialog& dialog, int id) {
        W* widget = dialog.findChild<W*>(QStringLiteral("ctl%1").arg(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void Click(QDialog& dialog, int id) { Control<QAbstractButton>(dialog, id)->click(); }
    static bool Enabled(QDialog& dialog, int id) { return Control(dialog, id)->isEnabled(); }
    static QString Text(QDialog& dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
    static void SetText(QDialog& dialog, int id, const QString& text) {
        Control<QLineEdit>(dialog, id)->setText(text);
    }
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
    EXPECT_TRUE(Text(dialog, Id::FIRST_URL).startsWith("Local:"));
    EXPECT_TRUE(Text(dialog, Id::SECOND_URL).startsWith("Local:"));
    EXPECT_EQ(Text(dialog, Id::VENDOR), "Quenlo");
    EXPECT_EQ(Text(dialog, Id::MODEL), "gige_vision");
    EXPECT_TRUE(Text(dialog, Id::FILENAME).isEmpty());
    EXPECT_TRUE(Control<QRadioButton>(dialog, Id::FIRST_URL_RADIO)->isChecked());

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
    for (const auto& choice : choices) {
        Click(dialog, choice.radio);
        for (int field : fields) {
            EXPECT_EQ(Enabled(dialog, field), choice.enabled.count(field) == 1)
                << "radio " << choice.radio << ", control " << field;
        }
        EXPECT_TRUE(Enabled(dialog, Id::FIRST_URL_RADIO));
        EXPECT_TRUE(Enabled(dialog, Id::SECOND_URL_RADIO));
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
    for (const auto& r : refusals) {
        SetText(dialog, Id::VENDOR, "Quenlo");
        SetText(dialog, Id::MODEL, "gige_vision");
        Click(dialog, r.radio);
        SetText(dialog, r.emptied, "");
        Click(dialog, Id::OK);
        ASSERT_FALSE(m_Boxes.Shown().empty());
        EXPECT_EQ(m_Boxes.Shown().back().m_sText.str(), r.message);
        EXPECT_EQ(m_Boxes.Shown().back().m_sCaption.str(), "Explorer Test");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_Boxes.Shown().size(), 3u);

    // The source is the device's to keep while it is connected; the dialog
    // runs while the connection is being made, before it is locked.
    ASSERT_EQ(m_Device.Disconnect(), KvCode::OK);
    SetText(dialog, Id::VENDOR, "Varkel");
    SetText(dialog, Id::MODEL, "KvSimGigE");
    Click(dialog, Id::REPOSITORY_RADIO);
    Click(dialog, Id::OK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TextParam(m_Device, P::XML_SOURCE), "Repository:Varkel;KvSimGigE");
    EXPECT_EQ(TextParam(m_Device, P::XML_LOCATION), "repository") << "the source was parsed";
}

TEST_F(GenICamXMLDlgTest, InteractiveConnectionLoadsTheFileChosenInTheFileDialog) {
    TempFolder folder;
    const std::string path = folder.File("camera.xml", SimGenICamXml());
    m_pCamera = std::make_unique<GigEVisionTestCamera>("127.0.142.14");
    m_Device.SetParameter(P::XML_SOURCE, KvString("interactive"));

    const KvDialogHandlerScope choose(KV_DIALOG_GENICAM_XML, [&](const KvDialogRequest& request) {
        EXPECT_EQ(request.m_sDialog, "GenICamXMLDlg");
        GenICamXMLDlg dialog(*static_cast<KvGigEVisionDevice*>(request.m_pObject));
        Click(dialog, Id::FILE_RADIO);
        // The user picks the file in the open-file dialog.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(files)->accept();
        });
        Click(dialog, Id::BROWSE);
        EXPECT_EQ(Text(dialog, Id::FILENAME).toStdString(), path);
        Click(dialog, Id::OK);
        return dialog.result() == QDialog::Accepted ? KvCode::OK : KvCode::ABORTED;
    });
    const KvResult connected = m_Device.Connect(m_pCamera->m_Config, 0);
    ASSERT_EQ(connected, KvCode::OK) << m_Device.GetInfoString().str();
    EXPECT_EQ(TextParam(m_Device, P::XML_SOURCE), "File:" + path);
    EXPECT_TRUE(m_Boxes.Shown().empty());
}
