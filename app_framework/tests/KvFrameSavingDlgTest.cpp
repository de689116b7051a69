// The Image Saving page against kvsim's plain camera: runs of frame files
// and movies read back as the frames the camera sent, the controls' states,
// the messages of the runs that cannot start, and the settings it keeps.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "KvAppFixture.h"
#include "KvConversionFlags.h"
#include "KvDisplayEx.h"
#include "KvFrameSavingDlg.h"
#include "KvGigEVisionDevice.h"
#include "KvImageBuffer.h"
#include "KvPixelTypeFactory.h"
#include "KvSavingFormat.h"
#include "KvSettings.h"
#include "KvTiffFile.h"
#include "KvUiTest.h"
#include "KvVideoCompressor.h"
#include "SimChildProcess.h"
#include "SimKvsim.h"
#include "SimTestPattern.h"

using S = KvFrameSavingDlg;

namespace {

constexpr uint32_t W = 640;
constexpr uint32_t H = 480;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The camera's frame id whose pattern these bytes are; 0 when none of the
// first ids fits.
uint64_t PatternId(std::span<const uint8_t> frame) {
    for (uint64_t id = 1; id < 5000; ++id) {
        if (SimFindPatternMismatch(id, frame) == frame.size()) {
            return id;
        }
    }
    return 0;
}

class KvFrameSavingDlgTest : public KvAppFixture {
protected:
    void StartApp() {
        m_pApp = MakeApp({KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
                          KvMakePageEntry<S>(KvPageRole::ImageSaving)});
        m_pApp->Start({});
        m_pPage = static_cast<S*>(m_pApp->GetPage(KvPageRole::ImageSaving));
        ASSERT_NE(m_pPage, nullptr);
        m_pApp->ShowPage(KvPageRole::ImageSaving);
    }

    // The plain camera of kvsim as the application's device set.
    void Connect(const std::string& camera) {
        KvConfig config;
        ASSERT_EQ(config.AddDevice(), KvCode::OK);
        config.SetParameter(KvConfigParam::IP_ADDRESS, KvString("[" + camera + "]"));
        config.SetParameter(KvConfigParam::ANSWER_TIMEOUT, int64_t{500});
        auto device = std::make_unique<KvGigEVisionDevice>();
        ASSERT_EQ(device->Connect(config, 0), KvCode::OK) << device->GetInfoString().str();
        m_pApp->SetDeviceSet(std::make_unique<DeviceSet>(std::move(device)));
    }

    QString Text(int id) const { return m_pPage->findChild<QLineEdit*>(KvControlName(id))->text(); }
    bool Checked(int id) const {
        return m_pPage->findChild<QRadioButton*>(KvControlName(id))->isChecked();
    }

    // Chooses the location of the format shown through its own dialog.
    void ChooseLocation(const std::string& path) {
        KvWhenModal([path](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(files)->accept();
        });
        ASSERT_TRUE(KvClick(m_pPage, S::ID_BROWSE));
    }

    void ChooseCodec(const std::string& name) {
        KvWhenModal([name](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Video Codec Selection");
            auto* list = dialog->findChild<QListWidget*>("codecList");
            ASSERT_NE(list, nullptr);
            const std::vector<KvVideoCodec> codecs = KvAvailableVideoCodecs();
            for (size_t i = 0; i < codecs.size(); ++i) {
                if (codecs[i].m_sName == name) {
                    list->setCurrentRow(static_cast<int>(i));
                }
            }
            dialog->accept();
        });
        ASSERT_TRUE(KvClick(m_pPage, S::ID_CODEC_BUTTON));
    }

    std::vector<std::pair<std::string, std::string>> Boxes() const {
        std::vector<std::pair<std::string, std::string>> boxes;
        for (const KvMessageBoxRequest& r : m_Boxes.Shown()) {
            boxes.emplace_back(r.m_sText.str(), r.m_sCaption.str());
        }
        return boxes;
    }

    std::unique_ptr<KvApp> m_pApp;
    S* m_pPage = nullptr;
};

}  // namespace

// A fixed run of each frame format: the files are named by the image ids of
// consecutive frames and hold the camera's frames, byte for byte (raw, and
// the grey of the bitmap and the TIFF file).
TEST_F(KvFrameSavingDlgTest, FixedRunsSaveTheCamerasFrames) {
    const std::string camera = "127.0.151.1";
    SimKvsim sim(camera, {"--gige"});
    StartApp();
    Connect(camera);
    KvType(m_pPage, S::ID_NUMBER, "3");
    struct Case {
        int m_nRadio;
        KvSavingFormat m_eFormat;
    };
    for (const Case& c :
         {Case{S::ID_RAW, KvSavingFormat::Raw}, Case{S::ID_BMP, KvSavingFormat::Bmp},
          Case{S::ID_TIFF, KvSavingFormat::Tiff}}) {
        SCOPED_TRACE(c.m_nRadio);
        const std::string folder = Path(QString("frames%1").arg(c.m_nRadio)).toStdString();
        std::filesystem::create_directory(folder);
        ASSERT_TRUE(KvClick(m_pPage, c.m_nRadio));
        ChooseLocation(folder);
        EXPECT_EQ(Text(S::ID_LOCATION).toStdString(), folder);
        ASSERT_TRUE(KvClick(m_pPage, S::ID_START));  // returns when the run is over
        EXPECT_TRUE(Boxes().empty()) << Boxes().front().first;
        std::vector<uint64_t> ids;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const uint32_t id = static_cast<uint32_t>(std::stoul(name));
            EXPECT_EQ(entry.path().string(), KvSavedFramePath(folder, id, c.m_eFormat));
            const std::vector<uint8_t> bytes = ReadFile(entry.path());
            ASSERT_GE(bytes.size(), W * H);
            // Raw: the frame itself; bitmap: its rows bottom-up behind the
            // header and palette; TIFF: as libtiff reads it.
            std::vector<uint8_t> frame;
            if (c.m_eFormat == KvSavingFormat::Bmp) {
                const size_t pixels = bytes[10] | bytes[11] << 8;
                for (uint32_t y = 0; y < H; ++y) {
                    const auto row = bytes.begin() + static_cast<long>(pixels + (H - 1 - y) * W);
                    frame.insert(frame.end(), row, row + W);
                }
            } else if (c.m_eFormat == KvSavingFormat::Tiff) {
                KvTiffImage image;
                std::string error;
                ASSERT_EQ(KvReadTiff(entry.path().string(), image, frame, error), KvCode::OK);
                EXPECT_EQ(image.m_nBitsPerSample, 8);
            } else {
                frame = bytes;
            }
            EXPECT_EQ(PatternId(frame), id) << name;
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[2] - ids[0], 2u) << "consecutive frames";
        EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_START));
        EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_STOP));
    }
}

// A colour camera's frame goes into its bitmap as the display converts it:
// the mosaic interpolated when the program's setting says so.
TEST_F(KvFrameSavingDlgTest, AColourFrameIsSavedAsTheDisplayConvertsIt) {
    const std::string camera = "127.0.165.3";
    SimKvsim sim(camera, {"--gige"});
    StartApp();
    Connect(camera);
    GenApi::CNodeMapRef* map = nullptr;
    ASSERT_EQ(m_pApp->GetDeviceSet()->gevDevice()->GetNodeMap(&map), KvCode::OK);
    GenApi::CEnumerationPtr(map->_GetNode("PixelFormat"))->FromString("BayerRG8");
    m_pApp->Settings().m_bBayerInterpolation = true;
    KvType(m_pPage, S::ID_NUMBER, "1");
    ASSERT_TRUE(KvClick(m_pPage, S::ID_BMP));
    const std::string folder = Path("colour").toStdString();
    std::filesystem::create_directory(folder);
    ChooseLocation(folder);
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().first;
    const uint32_t flags = m_pApp->GetConversionFlags();
    EXPECT_NE(flags & KvConversion::INTERPOLATE, 0u);

    const auto file = std::filesystem::directory_iterator(folder)->path();
    const std::vector<uint8_t> bytes = ReadFile(file);
    const auto id = static_cast<uint32_t>(std::stoul(file.filename().string()));
    std::vector<uint8_t> mosaic(W * H);
    SimFillPattern(id, mosaic);
    std::unique_ptr<KvPixelConverter> converter;
    const uint64_t type = m_pApp->GetImageBuffer(0)->GetPixelType();
    EXPECT_EQ(type, KvPixelID::BAYER8);
    ASSERT_EQ(KvPixelTypeFactory::CreateConverter(type, KvPixelID::BGR24, converter), KvCode::OK);
    std::vector<uint8_t> shown(W * H * 3);
    ASSERT_EQ(converter->Convert(mosaic.data(), mosaic.size(), shown.data(), shown.size(), W, H,
                                 flags, m_pApp->GetDeviceSet()->GetRGBFilter()),
              KvCode::OK);
    const size_t pixels = bytes[10] | bytes[11] << 8;
    ASSERT_EQ(bytes.size(), pixels + shown.size());
    for (uint32_t y = 0; y < H; ++y) {
        const auto row = bytes.begin() + static_cast<long>(pixels + (H - 1 - y) * W * 3);
        ASSERT_TRUE(std::equal(row, row + W * 3, shown.begin() + y * W * 3)) << "row " << y;
    }
}

// A movie of N frames with the lossless compressor: ffprobe reports N frames
// of the camera's size, and they decode back to consecutive camera frames.
TEST_F(KvFrameSavingDlgTest, AMovieHoldsTheCamerasFrames) {
    const std::string camera = "127.0.151.3";
    SimKvsim sim(camera, {"--gige"});
    StartApp();
    Connect(camera);
    KvType(m_pPage, S::ID_NUMBER, "4");
    ASSERT_TRUE(KvClick(m_pPage, S::ID_MOVIE));
    ChooseCodec("ffv1");
    EXPECT_EQ(Text(S::ID_CODEC).toStdString().empty(), false);
    const std::string movie = Path("run.avi").toStdString();
    ChooseLocation(Path("run").toStdString());  // the dialog adds the extension
    EXPECT_EQ(Text(S::ID_LOCATION).toStdString(), movie);
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().first;
    const std::string probe = SimShellOutput(
        "ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames -of "
        "default=nw=1 '" +
        movie + "'");
    EXPECT_EQ(probe, "width=640\nheight=480\nnb_read_frames=4\n");
    const std::string decoded =
        SimShellOutput("ffmpeg -v error -i '" + movie + "' -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(decoded.size(), 4u * W * H);
    const auto* bytes = reinterpret_cast<const uint8_t*>(decoded.data());
    const uint64_t first = PatternId({bytes, W * H});
    ASSERT_NE(first, 0u);
    for (uint64_t i = 1; i < 4; ++i) {
        EXPECT_EQ(SimFindPatternMismatch(first + i, {bytes + i * W * H, W * H}), size_t{W * H});
    }
}

// What the controls allow, before and during a run; the run in between is
// continuous and ends with Stop.
TEST_F(KvFrameSavingDlgTest, ControlsFollowTheFormatAndTheRun) {
    const std::string camera = "127.0.151.4";
    SimKvsim sim(camera, {"--gige"});
    StartApp();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    EXPECT_TRUE(Checked(S::ID_TIFF));
    EXPECT_TRUE(Checked(S::ID_FIXED));
    EXPECT_TRUE(Checked(S::ID_RIGHT_PAD));
    EXPECT_EQ(Text(S::ID_NUMBER), "10");
    EXPECT_EQ(Text(S::ID_LOCATION), desktop);
    EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_PADDING_GROUP));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_CODEC_BUTTON));
    EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_START));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_STOP));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_MOVIE));
    EXPECT_EQ(Text(S::ID_LOCATION), desktop + "/movie.avi");
    EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_CODEC_BUTTON));
    EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_CODEC_LABEL));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_PADDING_GROUP));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_LEFT_PAD));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_CONTINUOUS));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_NUMBER));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_NUMBER_SPIN));

    Connect(camera);
    // The display shows the channel until the run takes its frames, and
    // again afterwards.
    m_pApp->MakeDisplay();
    KvDisplayEx& display = *m_pApp->GetDisplay();
    ASSERT_EQ(display.CreateDisplayWindow("Display", 0, 0, 320, 240), KvCode::OK);
    ASSERT_EQ(m_pApp->GetDeviceSet()->SetupBuffer(*m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    ASSERT_EQ(display.OpenChannel(0, m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    bool shownDuringRun = true;
    ASSERT_TRUE(KvClick(m_pPage, S::ID_RAW));
    const std::string folder = Path("continuous").toStdString();
    std::filesystem::create_directory(folder);
    ChooseLocation(folder);
    // While the run goes on nothing but Stop can be used; Stop ends it once
    // frames were saved.
    std::vector<int> enabledDuringRun;
    QTimer::singleShot(0, m_pPage, [&] {
        shownDuringRun = display.IsChannelOpen(0);
        KvPumpUntil([&] {
            return std::distance(std::filesystem::directory_iterator(folder),
                                 std::filesystem::directory_iterator{}) >= 2;
        });
        for (int id : {S::ID_START, S::ID_STOP, S::ID_TIFF, S::ID_RAW, S::ID_BMP, S::ID_MOVIE,
                       S::ID_BROWSE, S::ID_CONTINUOUS, S::ID_FIXED, S::ID_LOCATION}) {
            if (KvIsEnabled(m_pPage, id)) {
                enabledDuringRun.push_back(id);
            }
        }
        KvClick(m_pPage, S::ID_STOP);
    });
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    EXPECT_EQ(enabledDuringRun, std::vector<int>{S::ID_STOP});
    EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_START));
    EXPECT_FALSE(KvIsEnabled(m_pPage, S::ID_STOP));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(m_pApp->GetDeviceSet()->IsGrabbing(0)) << "grabbing goes on after the run";
    EXPECT_FALSE(shownDuringRun);
    EXPECT_TRUE(display.IsChannelOpen(0));
}

// Runs that cannot start say why, with the texts and titles of the page,
// and write nothing.
TEST_F(KvFrameSavingDlgTest, RunsThatCannotStartSayWhy) {
    const std::string camera = "127.0.151.5";
    SimKvsim sim(camera, {"--gige"});
    StartApp();
    Connect(camera);
    const std::string existing = Path("old.avi").toStdString();
    std::ofstream(existing) << "an earlier movie";
    // Movie without a codec, then with one onto an existing file; a frame
    // folder that is missing, then one that cannot be written.
    ASSERT_TRUE(KvClick(m_pPage, S::ID_MOVIE));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    ChooseCodec("rawvideo");
    EXPECT_EQ(Text(S::ID_CODEC), "Full Frames (Uncompressed)");
    ChooseLocation(existing);
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_BMP));
    const std::string gone = Path("gone").toStdString();
    std::filesystem::create_directory(gone);
    ChooseLocation(gone);
    std::filesystem::remove(gone);  // removed after it was chosen
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0],
              std::make_pair(std::string("You must select a valid codec for the sequence!"),
                             std::string("Invalid codec selection!")));
    EXPECT_EQ(boxes[1].second, "Invalid sequence location!");
    EXPECT_NE(boxes[1].first.find("exists already"), std::string::npos) << boxes[1].first;
    EXPECT_EQ(boxes[2].second, "Invalid sequence location!");
    EXPECT_NE(boxes[2].first.find("does not exist"), std::string::npos) << boxes[2].first;
    const std::vector<uint8_t> kept = ReadFile(existing);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier movie");
}

// A movie whose run cannot start grabbing (the camera is gone) says why and
// leaves no file behind, though the compressor had made it.
TEST_F(KvFrameSavingDlgTest, AMovieThatCannotStartGrabbingLeavesNoFile) {
    const std::string camera = "127.0.165.1";
    SimKvsim sim(camera, {"--gige"});
    StartApp();
    Connect(camera);
    DeviceSet* set = m_pApp->GetDeviceSet();
    ASSERT_EQ(set->SetupBuffer(*m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    ASSERT_EQ(set->StartGrabbing(0, *m_pApp->GetImageBuffer(0), 0), KvCode::OK);
    ASSERT_TRUE(KvClick(m_pPage, S::ID_MOVIE));
    ChooseCodec("rawvideo");
    const std::string movie = Path("never.avi").toStdString();
    ChooseLocation(movie);
    ASSERT_TRUE(sim.m_Child.Signal(SIGKILL));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_START));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Error!");
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_TRUE(KvIsEnabled(m_pPage, S::ID_START));
}

// The locations, the number, the sequence kind and the padding outlive the
// program in the section "KvFrameSavingDlg".
TEST_F(KvFrameSavingDlgTest, SettingsOutliveTheProgram) {
    StartApp();
    const std::string folder = Path("kept").toStdString();
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(KvClick(m_pPage, S::ID_RAW));
    ChooseLocation(folder);
    KvType(m_pPage, S::ID_NUMBER, "0");  // not positive: 1
    ASSERT_TRUE(KvClick(m_pPage, S::ID_CONTINUOUS));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_TIFF));
    ASSERT_TRUE(KvClick(m_pPage, S::ID_LEFT_PAD));
    m_pApp.reset();

    StartApp();
    KvSettings& store = m_pApp->Store();
    EXPECT_EQ(store.GetString("KvFrameSavingDlg", "Location1").str(), folder);
    EXPECT_EQ(store.GetInt("KvFrameSavingDlg", "mImgCount", -1), 1);
    EXPECT_EQ(store.GetInt("KvFrameSavingDlg", "mIsFixed", -1), 0);
    EXPECT_EQ(store.GetInt("KvFrameSavingDlg", "m_bRightPad", -1), 0);
    EXPECT_TRUE(Checked(S::ID_CONTINUOUS));
    EXPECT_TRUE(Checked(S::ID_LEFT_PAD));
    EXPECT_EQ(Text(S::ID_NUMBER), "1");
    ASSERT_TRUE(KvClick(m_pPage, S::ID_RAW));
    EXPECT_EQ(Text(S::ID_LOCATION).toStdString(), folder);
}
