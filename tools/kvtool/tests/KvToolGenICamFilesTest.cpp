// GenICam files other than kvsim's own: kvtool xml-check loads them without a
// device, and kvsim --genicam serves them, so that every construct of the
// files in platform/genapi/data/constructs is read through the whole chain
// (GVCP, the GigE Vision library, the node map) to its register's value.
// Runs inside scripts/netns; address 127.0.13.1.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ConstructFiles.h"
#include "KvToolKvsim.h"
#include "SimChildProcess.h"

namespace {

std::string ConstructPath(const char* file) {
    return std::string(GENICAM_CONSTRUCTS_DIR) + "/" + file;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Kvtool(const std::vector<std::string>& command, int& status) {
    std::vector<std::string> argv = {KVTOOL_PATH};
    argv.insert(argv.end(), command.begin(), command.end());
    return SimRunProgram(argv, status);
}

}  // namespace

TEST(KvtoolGenICamFiles, XmlCheckCountsNodesOrNamesTheFirstProblemWithItsLine) {
    std::vector<std::string> command = {"xml-check"};
    for (const char* file : CONSTRUCT_FILES) {
        command.push_back(ConstructPath(file));
    }
    int status = -1;
    std::string out = Kvtool(command, status);
    EXPECT_EQ(status, 0) << out;
    for (const char* file : CONSTRUCT_FILES) {
        const std::regex loaded(ConstructPath(file) + R"(: \d+ nodes, loaded in [0-9.]+ ms\n)");
        EXPECT_TRUE(std::regex_search(out, loaded)) << file << ": " << out;
    }

    // A tool saved the camera's name before the XML: that line is named, the
    // other files are still checked, and the run fails.
    const auto dir = std::filesystem::temp_directory_path();
    const std::string named = (dir / ("kvtool-named-" + std::to_string(::getpid()))).string();
    std::ofstream(named) << "VKR camera 42\n" << ReadText(ConstructPath("index.xml"));
    const std::string missing = named + ".missing";
    out = Kvtool({"xml-check", named, ConstructPath("index.xml"), missing}, status);
    std::filesystem::remove(named);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(named + ": Not a GenICam file: line 1 is text before the XML "
                               "('VKR camera 42')"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(ConstructPath("index.xml") + ": "), std::string::npos) << out;
    EXPECT_NE(out.find(missing + ": cannot read the file"), std::string::npos) << out;
}

TEST(KvtoolGenICamFiles, ThroughKvsimEachConstructReadsItsRegistersValue) {
    for (const char* file : CONSTRUCT_FILES) {
        SCOPED_TRACE(file);
        Kvsim sim("127.0.13.1", {"--genicam", ConstructPath(file)});
        for (const ConstructCase& c : CONSTRUCT_CASES) {
            if (std::string(c.m_pFile) != file) {
                continue;
            }
            int status = -1;
            for (const auto& [feature, text] : c.m_Writes) {
                if (feature) {
                    const std::string out =
                        Kvtool({"--address", "127.0.13.1", "gev", "set", feature, text}, status);
                    EXPECT_EQ(status, 0) << feature << ": " << out;
                }
            }
            const std::string out =
                Kvtool({"--address", "127.0.13.1", "gev", "get", c.m_pRead}, status);
            EXPECT_EQ(status, 0) << c.m_pRead << ": " << out;
            EXPECT_EQ(out, std::string(c.m_pExpected) + "\n") << c.m_pRead;
        }

        // The listing reads every feature the file's Root names.
        int status = -1;
        const std::string out = Kvtool({"--address", "127.0.13.1", "gev", "features"}, status);
        EXPECT_EQ(status, 0) << out;
        const std::string listing = "\n" + out;
        const std::string xml = ReadText(ConstructPath(file));
        const std::regex feature(R"(<pFeature>(\w+)</pFeature>)");
        int listed = 0;
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), feature);
             it != std::sregex_iterator(); ++it, ++listed) {
            EXPECT_NE(listing.find("\n" + (*it)[1].str() + " = "), std::string::npos)
                << (*it)[1] << ": " << out;
        }
        EXPECT_GE(listed, 2);
    }
}
