// Configuration files written by an earlier toolkit: Tessary asks before it
// loads one, whether opened, dropped or named on the command line, and
// leaves the configuration as it was when the user declines.
#include <gtest/gtest.h>

#include "KvXMLDocument.h"
#include "TessaryFixture.h"

namespace {

// The exact prompt text the recorder must capture for each older document; both tests compare
// whole strings, so any change to the prompt's wording fails them.
const std::string QUESTION =
    "This XML document is from an earlier version of Tessary. There are known issues which may "
    "result in some settings not being applied correctly. Do you wish to continue loading this "
    "configuration?";

// Fixture helpers that write a configuration file into the temporary folder, read the box texts
// recorded after a mark, and load a file through the running app.
class TessaryFiles : public TessaryFixture {
protected:
    // A configuration file of one device named "Default", marked with the
    // version given (major 0: no version at all).
    QString WriteConfiguration(const char* name, uint32_t major, uint32_t minor) const {
        KvConfig config;
        EXPECT_EQ(config.AddDevice(), 0u);
        EXPECT_EQ(config.SetParameter(KvConfigParam::DEVICE_NAME, KvString("Default")), 0u);
        KvXMLDocument doc;
        EXPECT_EQ(doc.CreateDocument("Camera_Interface_Application"), 0u);
        EXPECT_EQ(config.SaveToXML(doc), 0u);
        // With major 0, the version attribute is deleted rather than written as 0.x, so "none.xml"
        // carries no version at all.
        EXPECT_EQ(major == 0 ? doc.DeleteAttribute("version") : doc.SetVersion(major, minor), 0u);
        const QString path = m_Folder.filePath(name);
        EXPECT_EQ(doc.SaveDocument(KvString(path.toStdString())), 0u);
        return path;
    }

    // The texts of the boxes shown since the first `from`.
    std::vector<std::string> TextsSince(size_t from) const {
        const std::vector<std::string> all = Texts();
        // `from` is clamped to the size, so a mark past the recorded boxes yields an empty vector
        // rather than an iterator beyond the end.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    KvResult Load(const QString& path) {
        KvErrorInterface error;
        KvString name, type;
        // The error, name and type outputs are discarded; callers check only the result code.
        return m_pApp->LoadConfigurationFile(path, error, name, type, false);
    }
};

}  // namespace

TEST_F(TessaryFiles, AnOlderDocumentLoadsOnlyWhenTheUserAgrees) {
    StartApp();
    // Versions 2.2 and below, and a missing version, are asked about; 2.3 and above load silently,
    // so 2.3 is the first version that needs no question.
    const struct {
        const char* m_pFile;
        uint32_t m_nMajor, m_nMinor;
        bool m_bAsked;
    } cases[] = {{"v22.xml", 2, 2, true},  {"v19.xml", 1, 9, true},  {"none.xml", 0, 0, true},
                 {"v23.xml", 2, 3, false}, {"v24.xml", 2, 4, false}, {"v30.xml", 3, 0, false}};
    for (const auto& c : cases) {
        const QString path = WriteConfiguration(c.m_pFile, c.m_nMajor, c.m_nMinor);
        // NO is tried before YES so the declined load is checked first; unasked files leave the
        // loop after one pass.
        for (const int answer : {KvID::NO, KvID::YES}) {
            // The configuration is emptied before each attempt, so a device count of 1 or 0 shows
            // whether this load applied.
            while (m_pApp->mConfig.DeleteDevice() == KvCode::OK) {
            }
            const size_t before = m_Boxes.Shown().size();
            if (c.m_bAsked) {
                m_Boxes.QueueAnswer(answer);
            }
            const KvResult result = Load(path);
            // Example: v22.xml answered NO gives ABORTED and 0 devices, and answered YES gives OK
            // and 1 device; v23.xml gives OK and 1 device with no box.
            const bool loads = !c.m_bAsked || answer == KvID::YES;
            EXPECT_EQ(result, loads ? KvCode::OK : KvCode::ABORTED) << c.m_pFile;
            EXPECT_EQ(m_pApp->mConfig.GetDeviceCount(), loads ? 1u : 0u) << c.m_pFile;
            EXPECT_EQ(TextsSince(before),
                      c.m_bAsked ? std::vector<std::string>{QUESTION} : std::vector<std::string>{})
                << c.m_pFile;
            if (c.m_bAsked) {
                ASSERT_GT(m_Boxes.Shown().size(), before) << c.m_pFile;
                // Only the button bits of the style are compared, so the prompt must offer exactly
                // Yes and No.
                EXPECT_EQ(m_Boxes.Shown().back().m_nStyle & KvMB::BUTTON_MASK, KvMB::YESNO);
            } else {
                break;  // nothing was asked: no second answer to try
            }
        }
    }
}

TEST_F(TessaryFiles, TheCommandLinesFileIsAskedForTooAndSavingMarksTheCurrentVersion) {
    // Version 2.1 is below 2.3, so starting with this file on the command line must prompt.
    const QString old = WriteConfiguration("old.xml", 2, 1);
    m_Boxes.QueueAnswer(KvID::NO);
    m_pApp = std::make_unique<KvApp>(TessaryOptions(m_Folder.path()));
    m_pApp->Start({old});
    EXPECT_EQ(Texts(), std::vector<std::string>{QUESTION});
    EXPECT_EQ(m_pApp->mConfig.GetDeviceCount(), 0u);
    // The recorder outlives the app, so the second start is compared only against boxes shown
    // after `before`.
    EndApp();

    const size_t before = m_Boxes.Shown().size();
    m_Boxes.QueueAnswer(KvID::YES);
    m_pApp = std::make_unique<KvApp>(TessaryOptions(m_Folder.path()));
    m_pApp->Start({old});
    EXPECT_EQ(TextsSince(before), std::vector<std::string>{QUESTION});
    ASSERT_EQ(m_pApp->mConfig.GetDeviceCount(), 1u);
    // The loaded path stays current, so Save writes over the old file itself.
    EXPECT_EQ(m_pApp->GetCurrentFile(), old);
    ASSERT_EQ(m_pApp->Save(), KvCode::OK) << LastText();
    KvXMLDocument saved;
    ASSERT_EQ(saved.LoadDocument(KvString(old.toStdString())), 0u);
    uint32_t major = 0, minor = 0;
    ASSERT_EQ(saved.GetVersion(major, minor), 0u);
    // The version is read as major*100+minor: 2.3 gives 203, the first version that the load tests
    // accept without asking.
    EXPECT_EQ(major * 100 + minor, 203u) << "saved by this version: no question any more";
}
