// The shipped example scripts with the shipped "Config.xml", against the two
// devices it names (127.0.20.1 and .2).
#include <filesystem>

#include "HalconHostFixture.h"

// Starts two simulated devices at the addresses the example configuration names. Each script runs
// in a host folder holding a copy of that configuration, and it passes on exit status 0 with the
// expected line in its output.
TEST(HalconExamples, RunAgainstTheSimulatedDevicesTheirConfigurationNames) {
    Kvsim grey("127.0.20.1", {"--model", "VKR-Q1"});
    Kvsim colour("127.0.20.2", {"--model", "VKR-Q2", "--color"});
    HalconHostFolder folder;
    // With default options, std::filesystem::copy_file throws if the destination already exists.
    std::filesystem::copy_file(HALCON_EXAMPLES_DIR "/Config.xml", folder.Config());
    struct Case {
        const char* m_pScript;
        const char* m_pShows;
    };
    const Case cases[] = {
        {"grab.hdev", "grab_image_async: 1 image byte 640 x 480, volatile -> grab-async.tif"},
        {"colour.hdev", "grab_image: 3 images byte 640 x 480, volatile -> colour.tif"},
        {"parameters.hdev", "grab_image: 1 image byte 320 x 480, copied -> window-copy.tif"},
    };
    for (const Case& c : cases) {
        int status = -1;
        // The output and status are printed with any failure, so a failing script shows what it
        // wrote.
        const std::string out = folder.Run(
            KvTempFolder::Read(std::string(HALCON_EXAMPLES_DIR "/") + c.m_pScript), status);
        EXPECT_EQ(status, 0) << c.m_pScript << "\n" << out;
        EXPECT_TRUE(Has(out, c.m_pShows)) << c.m_pScript << "\n" << out;
    }
}
