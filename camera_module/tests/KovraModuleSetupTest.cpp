#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "KovraModuleSetup.h"

namespace fs = std::filesystem;

TEST(KovraModuleSetup, ReadsTheIniNextToTheExecutableAndTheLogFolderFromTheRoot) {
    const fs::path folder = fs::temp_directory_path() / ("kovra-ini-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "KovraGigE.ini") << "[Debug]\nLog=1\n[DebugLevel]\nFile=2\nConsole=4\n";

    const KvString exe = (folder / "KovraGEV").string();
    KovraLogSetup setup = KovraReadLogSetup(exe, "/opt/kovra");
    EXPECT_EQ(setup.m_sIniPath, (folder / "KovraGigE.ini").string());
    EXPECT_EQ(setup.m_sLogFolder, "/opt/kovra/Binaries/");
    EXPECT_EQ(setup.m_nLog, 1);
    EXPECT_EQ(setup.m_nFileLevel, 2);
    EXPECT_EQ(setup.m_nConsoleLevel, 4);

    // Without the variable the folder is "Binaries" at the root, as the
    // module has always done; without the ini file nothing is logged.
    setup = KovraReadLogSetup((folder / "sub" / "KovraGEV").string(), nullptr);
    EXPECT_EQ(setup.m_sLogFolder, "/Binaries/");
    EXPECT_EQ(setup.m_nLog, 0);
    EXPECT_EQ(setup.m_nFileLevel, 0);
    EXPECT_FALSE(KovraStartLog(setup));

    // A long root is cut to 260 characters.
    const std::string longRoot(300, 'r');
    EXPECT_EQ(KovraReadLogSetup(exe, longRoot.c_str()).m_sLogFolder.GetLength(), 260u + 10u);
    fs::remove_all(folder);
}
