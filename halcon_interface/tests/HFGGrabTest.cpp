// Grabbing through halcon-host: synchronous and ahead of time with the
// maximum delay, settings that show in the next image, the image kinds, and
// the frames compared with kvtool's for the same frame (127.0.20.30 to .39).
#include "HalconFrames.h"
#include "HalconHostFixture.h"

namespace {

// Test mode 1 makes frame f's pixel x read (x + f) mod 256 in 8 bits, so the
// first pixel tells which frame an image is.
const std::string TEST_MODE =
    "set_framegrabber_param 'Test Mode' 1\nset_framegrabber_param update_to_camera 1\n";

// Reads the whole TIFF and returns the sample at column 0, row 0. With test mode 1 that pixel is
// (0 + f) mod 256, so it is frame f's number modulo 256, and the tests compare such numbers modulo
// 256 too.
uint32_t FrameNumber(const HalconHostFolder& folder, const std::string& file) {
    return ReadHalconTiff(folder.Path(file)).At(0, 0);
}

// kvtool's frames 1 .. count of a fresh kvsim, through a camera object.
void KvtoolFrames(const std::string& address, const std::string& model, int count,
                  const std::string& folder, const std::vector<std::string>& settings) {
    // The model, frame count and output folder go on the command line first. Each setting is then
    // appended as its own "--set" pair, so {"Red Gain=1.5"} adds "--set", "Red Gain=1.5".
    std::vector<std::string> argv = {
        KVTOOL_PATH, "--address",           address,    "grab", "--camera", "--type", model,
        "--count",   std::to_string(count), "--output", folder};
    for (const std::string& setting : settings) {
        argv.insert(argv.end(), {"--set", setting});
    }
    // Starts at -1 rather than 0, so the check below passes only when the run reports status 0.
    int status = -1;
    const std::string out = SimRunProgram(argv, status);
    // EXPECT rather than ASSERT: the output is printed on failure and the caller goes on, where
    // the missing bitmaps then fail in ReadBitmap.
    EXPECT_EQ(status, 0) << out;
}

}  // namespace

TEST(HalconGrab, AGrabStartedAheadIsTakenWhileYoungAndReplacedOnceTooOld) {
    // The address must match the config entry below, and each test in this file takes a different
    // one.
    Kvsim sim("127.0.20.30", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    // The single device carries the name "Default" that HalconOpen passes by default, at the
    // simulator's address and model.
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.30", "Default", "VKR-Q1"}}));
    int status = -1;
    // TEST_MODE follows the open line, so the pattern reaches the camera before the first grab.
    // a.tif is the reference that every later frame number is counted from.
    const std::string out = folder.Run(HalconOpen("VKR-Q1") + TEST_MODE +
                                           "grab_image 'a.tif'\n"
                                           "grab_image_start 10000\n"
                                           "grab_image_async 10000 'b.tif'\n"
                                           "grab_image_async 10000 'c.tif'\n"
                                           "grab_image_async -1 'd.tif'\n"
                                           "grab_image 'e.tif'\n",
                                       status);
    ASSERT_EQ(status, 0) << out;
    // grab_image_start only starts a frame and writes no file, so it is checked by its own output
    // line.
    EXPECT_TRUE(Has(out, "grab_image_start: started\n")) << out;
    // The -1 grab still yields a normal 640 x 480 8-bit image, reported for d.tif.
    EXPECT_TRUE(Has(out, "grab_image_async: 1 image byte 640 x 480, volatile -> d.tif")) << out;
    const uint32_t a = FrameNumber(folder, "a.tif");
    // b is the frame started ahead, c the one b started; d's pending frame
    // counts as too old at -1 and a fresh one is taken; e drops the one d
    // started, as every synchronous grab does.
    EXPECT_EQ(FrameNumber(folder, "b.tif"), (a + 1) % 256);
    EXPECT_EQ(FrameNumber(folder, "c.tif"), (a + 2) % 256);
    // Worked through: b takes a+1 and starts a+2, c takes that and starts a+3, d discards a+3,
    // grabs a+4 and starts a+5, and e discards a+5 and grabs a+6. With a = 253, b to e read 254,
    // 255, 1 and 3.
    EXPECT_EQ(FrameNumber(folder, "d.tif"), (a + 4) % 256);
    EXPECT_EQ(FrameNumber(folder, "e.tif"), (a + 6) % 256);
    const HalconFrame e = ReadHalconTiff(folder.Path("e.tif"));
    // At(5, 7) is column 5 of row 7. The pattern depends on the column only, so with a = 10 every
    // row reads (10 + 6 + 5) mod 256 = 21 there.
    EXPECT_EQ(e.At(5, 7), (a + 6 + 5) % 256) << "the whole row is the test pattern";
}

TEST(HalconGrab, AFailedAsynchronousGrabLeavesTheNextGrabSynchronous) {
    Kvsim sim("127.0.20.38", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    // The request time-out of 2000 ms makes the triggered grab give up long before the 90 s limit
    // that Run puts on the whole script.
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.38", "Default", "VKR-Q1"}}, 2000));
    int status = -1;
    // An externally triggered camera sends nothing, so the grab times out.
    const std::string out = folder.Run(HalconOpen("VKR-Q1") + TEST_MODE +
                                           "set_framegrabber_param 'Trigger Type' 1\n"
                                           "set_framegrabber_param update_to_camera 1\n"
                                           "grab_image_async 10000 'never.tif'\n"
                                           "set_framegrabber_param 'Trigger Type' 0\n"
                                           "set_framegrabber_param update_to_camera 1\n"
                                           "grab_image 'x.tif'\n"
                                           "grab_image 'y.tif'\n",
                                       status);
    // Status 1 marks the failed line, yet the script must still write x.tif and y.tif for the
    // frame check below to pass.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Has(out,
                    "grab_image_async: error 5306: Frame grabber: grabbing the image failed\n"
                    "  reported by the interface: FGGrab( aProcID, aFGInstance, aImage, "
                    "aNumImage ) failed with 5306"))
        << out;
    // Had the first grab started another ahead, the second would drop it and
    // take the frame after.
    EXPECT_EQ(FrameNumber(folder, "y.tif"), (FrameNumber(folder, "x.tif") + 1) % 256) << out;
}

TEST(HalconGrab, ShutterAndWindowShowInTheNextImage) {
    Kvsim sim("127.0.20.31", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.31", "Default", "VKR-Q1"}}));
    int status = -1;
    const std::string out =
        folder.Run(HalconOpen("VKR-Q1") +
                       "grab_image 'long.tif'\n"
                       "set_framegrabber_param 'Shutter Enable' 1\n"
                       "set_framegrabber_param 'Shutter Time' 2000\n"
                       "set_framegrabber_param update_to_camera 1\n"
                       "grab_image 'short.tif'\n"
                       "set_framegrabber_param 'Horizontal Window Mode' 1\n"
                       "set_framegrabber_param 'Horizontal Window Position Left' 101\n"
                       "set_framegrabber_param 'Horizontal Window Position Right' 420\n"
                       "set_framegrabber_param 'Vertical Window Mode' 1\n"
                       "set_framegrabber_param 'Vertical Window Top Lines' 41\n"
                       "set_framegrabber_param 'Vertical Window Bottom Lines' 280\n"
                       "set_framegrabber_param update_to_camera 1\n"
                       "grab_image 'window.tif'\n",
                   status);
    ASSERT_EQ(status, 0) << out;
    // The window bounds are inclusive: 420 − 101 + 1 = 320 columns and 280 − 41 + 1 = 240 lines,
    // checked here in the report and below in the TIFF's own size.
    EXPECT_TRUE(Has(out, "grab_image: 1 image byte 320 x 240, volatile -> window.tif")) << out;
    // No test mode here, so both images show the simulated scene and only their brightness differs
    // with the shutter.
    const HalconFrame longer = ReadHalconTiff(folder.Path("long.tif"));
    const HalconFrame shorter = ReadHalconTiff(folder.Path("short.tif"));
    // 2 ms against the free-running frame time: a tenth of the light or less.
    EXPECT_LT(shorter.Mean(), longer.Mean() / 4) << longer.Mean() << " " << shorter.Mean();
    const HalconFrame window = ReadHalconTiff(folder.Path("window.tif"));
    EXPECT_EQ(window.m_nWidth, 320u);
    EXPECT_EQ(window.m_nHeight, 240u);
}

TEST(HalconGrab, DeepGreyFramesAreSixteenBitImages) {
    Kvsim sim("127.0.20.32", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.32", "Default", "VKR-Q1"}}));
    int status = -1;
    // Opening with 10 bits gives 16-bit samples. The first grab is volatile; the second, after
    // volatile is disabled, is a copy and the only one whose report names the significant bits.
    const std::string out = folder.Run(HalconOpen("VKR-Q1", "Default", "gray", 10) + TEST_MODE +
                                           "grab_image 'volatile.tif'\n"
                                           "set_framegrabber_param volatile 'disable'\n"
                                           "grab_image 'copied.tif'\n",
                                       status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "grab_image: 1 image uint2 640 x 480, volatile -> volatile.tif")) << out;
    EXPECT_TRUE(
        Has(out, "grab_image: 1 image uint2 640 x 480 (10 significant bits), copied -> copied.tif"))
        << out;
    for (const char* file : {"volatile.tif", "copied.tif"}) {
        const HalconFrame frame = ReadHalconTiff(folder.Path(file));
        // ASSERT stops at the first file without 2-byte samples, since At would otherwise read its
        // data as 8-bit.
        ASSERT_EQ(frame.m_nBytesPerSample, 2u) << file;
        // Test mode 1 in 10 bits: pixel x of frame f is 4 (x + f) mod 1024.
        const uint32_t first = frame.At(0, 0);
        // The 10-bit value sits shifted up by two bits, so every sample is a multiple of 4.
        EXPECT_EQ(first % 4, 0u) << file;
        for (uint32_t x : {1u, 100u, 639u}) {
            // Worked through for f = 2: first is 8, x = 100 gives 408, and x = 639 gives (8 +
            // 2556) mod 1024 = 516. Row 9 is arbitrary, since the pattern does not depend on the
            // row.
            EXPECT_EQ(frame.At(x, 9), (first + 4 * x) % 1024) << file << " x " << x;
        }
    }
}

// The same frames through kvtool and through the interface: kvsim counts
// frames from 1, so a fresh simulator gives both the same ones. The colour
// camera's red gain shows that both apply the camera's colour filter.
TEST(HalconGrab, GreyAndColourFramesMatchKvtoolsPixelForPixel) {
    // One model's run. m_pKind is the start of the host's report line, the two addresses give each
    // side its own simulator, and the kvtool settings are "name=value" texts passed to --set,
    // matching the script line in m_sHalconSetting.
    struct Case {
        const char* m_pModel;
        std::vector<std::string> m_SimOptions;
        const char* m_pColorSpace;
        const char* m_pKind;
        const char* m_pHalconAddress;
        const char* m_pKvtoolAddress;
        std::string m_sHalconSetting;
        std::vector<std::string> m_KvtoolSettings;
    };
    const Case cases[] = {
        {"VKR-Q1",
         {"--model", "VKR-Q1"},
         "gray",
         "1 image byte 640 x 480",
         "127.0.20.33",
         "127.0.20.34",
         "",
         {}},
        {"VKR-Q2",
         {"--model", "VKR-Q2", "--color"},
         "rgb",
         "3 images byte 640 x 480",
         "127.0.20.35",
         "127.0.20.36",
         "set_framegrabber_param 'Red Gain' 1.5\n",
         {"Red Gain=1.5"}},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps each case's first.tif, second.tif and kvtool bitmaps
        // apart.
        HalconHostFolder folder;
        {
            // The simulator lives only in this block, so it is gone before the kvtool run starts
            // against a new one.
            Kvsim sim(c.m_pHalconAddress, c.m_SimOptions);
            ASSERT_TRUE(
                WriteHalconConfig(folder.Config(), {{c.m_pHalconAddress, "Default", c.m_pModel}}));
            int status = -1;
            // The setting line comes after the open and before the first grab, so both frames are
            // grabbed with it.
            const std::string out =
                folder.Run(HalconOpen(c.m_pModel, "Default", c.m_pColorSpace) + c.m_sHalconSetting +
                               "grab_image 'first.tif'\n"
                               "set_framegrabber_param volatile 'disable'\n"
                               "grab_image 'second.tif'\n",
                           status);
            ASSERT_EQ(status, 0) << out;
            EXPECT_TRUE(Has(out, std::string(c.m_pKind) + ", volatile -> first.tif")) << out;
            EXPECT_TRUE(Has(out, std::string(c.m_pKind) + ", copied -> second.tif")) << out;
        }
        {
            Kvsim sim(c.m_pKvtoolAddress, c.m_SimOptions);
            // Two frames, written by kvtool as kvtool/00000001.bmp and 00000002.bmp, which the
            // comparisons below open.
            KvtoolFrames(c.m_pKvtoolAddress, c.m_pModel, 2, folder.Path("kvtool"),
                         c.m_KvtoolSettings);
        }
        const HalconFrame first = ReadHalconTiff(folder.Path("first.tif"));
        const HalconFrame second = ReadHalconTiff(folder.Path("second.tif"));
        // ReadBitmap turns the bottom-up BGR rows into top-down RGB, the TIFF's layout, so zero
        // differences means every sample is equal.
        EXPECT_EQ(CountDifferences(first, ReadBitmap(folder.Path("kvtool/00000001.bmp"))), 0u)
            << c.m_pModel;
        EXPECT_EQ(CountDifferences(second, ReadBitmap(folder.Path("kvtool/00000002.bmp"))), 0u)
            << c.m_pModel;
        // Without this, the comparisons could pass on two identical frames; it shows that the
        // frames really move on.
        EXPECT_GT(CountDifferences(first, second), 0u) << "two frames of a moving scene";
    }
}

TEST(HalconGrab, TracedCopiesSwitchTheHostsClearingOffAndBackOn) {
    Kvsim sim("127.0.20.37", {"--model", "VKR-Q1"});
    HalconHostFolder folder;
    ASSERT_TRUE(WriteHalconConfig(folder.Config(), {{"127.0.20.37", "Default", "VKR-Q1"}}));
    int status = -1;
    // The trace option makes the host print its global-variable calls, which the searches below
    // pick out of the same output.
    const std::string out = folder.Run(HalconOpen("VKR-Q1") +
                                           "set_framegrabber_param volatile 'disable'\n"
                                           "grab_image 'copied.tif'\n",
                                       status, "--trace");
    ASSERT_EQ(status, 0) << out;
    // find gives the first occurrence of each line. Only the read into lSave is asserted found;
    // the order checks below then require the write of 0, the write of lSave and the copied grab's
    // report to follow it in that sequence.
    const size_t read = out.find(
        "trace: HAccessGlVar(aProcID,64,GV_READ_INFO,& lSave,(double)0,(char *)NULL,(Hkey)NULL,0)");
    const size_t off = out.find(
        "trace: HAccessGlVar(aProcID,64,GV_WRITE_INFO,NULL,(double)0,(char *)NULL,(Hkey)NULL,0)");
    const size_t back = out.find(
        "trace: HAccessGlVar(aProcID,64,GV_WRITE_INFO,NULL,(double)lSave,(char *)NULL,(Hkey)NULL,"
        "0)");
    const size_t grabbed = out.find("grab_image: 1 image byte 640 x 480, copied");
    ASSERT_NE(read, std::string::npos) << out;
    EXPECT_LT(read, off);
    EXPECT_LT(off, back);
    EXPECT_LT(back, grabbed) << out;
}
