// The TVP5145 camera's settings through a real configuration file. Address
// 127.0.18.19.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DecoderBench.h"
#include "KvVideoDecoder.h"
#include "KvXMLDocument.h"

namespace {

// A file in a folder of its own, removed with the folder.
class ConfigFile {
public:
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder. The folder
    // is kept only if that succeeds.
    ConfigFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kvdecoder-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            m_Folder = pattern;
        }
    }
    // remove_all deletes the file together with its folder. The error_code overload keeps a
    // failure from throwing out of the destructor.
    ~ConfigFile() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string Path() const { return (m_Folder / "Config.xml").string(); }
    // Reads the whole file into one string. A file that cannot be opened gives an empty string.
    std::string Read() const {
        std::ifstream in(Path());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The temporary ofstream truncates the file, writes the text and closes at the end of the
    // statement.
    void Write(const std::string& text) const { std::ofstream(Path()) << text; }

private:
    std::filesystem::path m_Folder;
};

// Builds a fresh document under this root element. If SaveToXML fails, its error is returned
// before saving, so the file on disk stays as it was.
KvResult Save(KvVideoDecoder& camera, const ConfigFile& file) {
    KvXMLDocument doc;
    doc.CreateDocument("Camera_Interface_Application");
    if (const KvResult r = camera.SaveToXML(doc); r != KvCode::OK) {
        return r;
    }
    return doc.SaveDocument(file.Path());
}

// The file is parsed first, so a file that cannot be read never reaches the camera.
KvResult Load(KvVideoDecoder& camera, const ConfigFile& file) {
    KvXMLDocument doc;
    if (const KvResult r = doc.LoadDocument(file.Path()); r != KvCode::OK) {
        return r;
    }
    return camera.LoadFromXML(doc);
}

// Every parameter's value as text, to tell whether anything changed.
std::vector<std::string> Snapshot(KvVideoDecoder& camera) {
    // Each entry is name=value in index order. Two snapshots are equal only if every parameter has
    // the same value in the same place.
    std::vector<std::string> values;
    for (uint32_t i = 0; i < camera.GetParameterCount(); ++i) {
        KvParameterInfo info;
        camera.GetParameterInfo(i, info);
        values.push_back(info.m_sName.str() + "=" + info.m_sValue.str());
    }
    return values;
}

// Replaces only the first occurrence. A failed ASSERT in this void helper returns from the helper
// alone, leaving the text untouched while the test goes on.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

}  // namespace

TEST(TvpSettingsFile, SettingsGoToTheFileAndComeBackFromIt) {
    DecoderBench bench("127.0.18.19", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    ConfigFile file;
    ASSERT_EQ(camera->SetVideoSource(5, false), KvCode::OK);
    ASSERT_EQ(camera->SetVideoMode(4), KvCode::OK);
    ASSERT_EQ(camera->SetColorKillerThreshold(-27), KvCode::OK);
    ASSERT_EQ(camera->SetHue(-40), KvCode::OK);
    ASSERT_EQ(camera->SetContrast(99), KvCode::OK);
    ASSERT_EQ(camera->SetAutoCropping(true), KvCode::OK);
    ASSERT_EQ(Save(*camera, file), KvCode::OK) << camera->GetInfoString().str();

    // One element per setting, in the parameters' order.
    const std::string text = file.Read();
    // Each element is searched for from where the previous one was found, so elements out of order
    // fail as well as missing ones. Settings not set here show their defaults, such as brightness
    // 128.
    size_t at = text.find("<video_decoder>");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* element :
         {"<video_source>5<", "<video_mode>4<", "<operating_mode>0<", "<color_killer>0<",
          "<color_killer_treshold>-27<", "<luminance_filter>0<", "<trap_filter_select>0<",
          "<brightness>128<", "<color_saturation>128<", "<hue>-40<", "<contrast>99<",
          "<auto_cropping>1<"}) {
        const size_t next = text.find(element, at);
        ASSERT_NE(next, std::string::npos) << element;
        at = next;
    }
    // Saving again replaces the element instead of adding a second one.
    ASSERT_EQ(Save(*camera, file), KvCode::OK);

    // Changed in memory so that the load has to bring these values back.
    ASSERT_EQ(camera->SetVideoSource(0, false), KvCode::OK);
    ASSERT_EQ(camera->SetHue(10), KvCode::OK);
    ASSERT_EQ(camera->SetAutoCropping(false), KvCode::OK);
    ASSERT_EQ(Load(*camera, file), KvCode::OK) << camera->GetInfoString().str();
    EXPECT_EQ(camera->GetVideoSource(), 5);
    EXPECT_EQ(camera->GetVideoMode(), 4);
    EXPECT_EQ(camera->GetColorKillerThreshold(), -27);
    EXPECT_EQ(camera->GetHue(), -40);
    EXPECT_EQ(camera->GetContrast(), 99);
    EXPECT_TRUE(camera->GetAutoCropping());
    // Loading alone touches no register; the next update does.
    EXPECT_NE(bench.Chip(0x0C), 99);
    ASSERT_EQ(camera->UpdateToCamera(true), KvCode::OK);
    EXPECT_EQ(bench.Chip(0x0C), 99);
    // Source 5 programs 0x20 = 3 and 0x00 = 9.
    EXPECT_EQ(bench.Chip(0x20), 3);
    EXPECT_EQ(bench.Chip(0x00), 9);
}

TEST(TvpSettingsFile, ABadFileIsReportedAndChangesNothing) {
    DecoderBench bench("127.0.18.20", "tvp5145");
    auto camera = bench.Create<KvVideoDecoder>("Video Decoder - TVP5145");
    ASSERT_TRUE(camera);
    ConfigFile file;
    // The saved text holds the defaults, such as "<video_source>0<", which the cases below search
    // for and edit.
    ASSERT_EQ(Save(*camera, file), KvCode::OK);
    const std::string saved = file.Read();
    // Brightness 77 differs from the file's 128, so any partial load would show in the snapshot.
    ASSERT_EQ(camera->SetBrightness(77), KvCode::OK);
    const std::vector<std::string> before = Snapshot(*camera);

    const struct {
        const char* m_pFrom;
        const char* m_pTo;
        KvResult m_nCode;
        const char* m_pText;
    } cases[] = {
        {"<video_source>0<", "<video_source>24<", KvCode::INVALID_ARGUMENT,
         "Invalid video source, must be between 0 and 23."},
        {"<video_mode>0<", "<video_mode>13<", KvCode::INVALID_ARGUMENT,
         "Invalid video mode, must be 0 to 12"},
        {"<color_killer>0<", "<color_killer>1<", KvCode::INVALID_ARGUMENT,
         "Invalid color killer mode, must be 0, 2 or 3"},
        {"<color_killer_treshold>-18<", "<color_killer_treshold>-40<", KvCode::INVALID_ARGUMENT,
         "Invalid color killer threshold, must be between -30 and -18 dB"},
        {"<trap_filter_select>0<", "<trap_filter_select>9<", KvCode::INVALID_ARGUMENT,
         "Invalid trap filter select, must be between 0 and 3"},
        {"<video_decoder>", "<video_decoder_gone>", KvCode::MISSING_XML,
         "No settings for Video Decoder in XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pTo);
        std::string text = saved;
        Replace(text, c.m_pFrom, c.m_pTo);
        // A base value that would change too if anything were loaded.
        Replace(text, "\"Red Gain\" type=\"double\">1<", "\"Red Gain\" type=\"double\">2<");
        // The closing tag is renamed as well, so the document still parses and the failure comes
        // from the camera not finding its element.
        if (c.m_nCode == KvCode::MISSING_XML) {
            Replace(text, "</video_decoder>", "</video_decoder_gone>");
        }
        file.Write(text);
        // Each edited file must be refused with its own code and text. The snapshot must stay
        // unchanged, brightness 77 included.
        EXPECT_EQ(Load(*camera, file), c.m_nCode);
        EXPECT_EQ(camera->GetInfoString(), KvString(c.m_pText));
        EXPECT_EQ(Snapshot(*camera), before);
    }
}
