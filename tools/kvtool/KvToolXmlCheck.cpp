// kvtool xml-check FILE...: loads each GenICam file into a node map the way a
// device's file is loaded, without any device, and says how it went: the
// number of nodes and the load time, or the first problem (with its line).
// A zipped file is unpacked first. Exits 1 when any file fails.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "GenApi/GenApi.h"
#include "KvToolCommands.h"
#include "KvToolZip.h"

namespace {

using Clock = std::chrono::steady_clock;

// The file's text, unpacked when it is a ZIP archive; false with the reason.
bool ReadXml(const std::string& path, std::string& xml, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (!in || !(bytes << in.rdbuf())) {
        error = "cannot read the file";
        return false;
    }
    xml = bytes.str();
    if (xml.starts_with("PK\x03\x04")) {
        auto unpacked = KvUnzipFirst(
            std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()), error);
        if (!unpacked) {
            return false;
        }
        xml = std::move(*unpacked);
    }
    return true;
}

bool Check(const std::string& path) {
    std::string xml, error;
    if (!ReadXml(path, xml, error)) {
        std::cout << path << ": " << error << "\n";
        return false;
    }
    GenApi::CNodeMapRef map("Device");
    const Clock::time_point start = Clock::now();
    try {
        map._LoadXMLFromString(xml);
    } catch (const GenICam::GenericException& e) {
        std::cout << path << ": " << e.GetDescription() << "\n";
        return false;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    GenApi::NodeList_t nodes;
    map._GetNodes(nodes);
    char line[64];
    std::snprintf(line, sizeof line, ": %zu nodes, loaded in %.1f ms\n", nodes.size(), ms);
    std::cout << path << line;
    return true;
}

}  // namespace

int KvToolXmlCheck(const KvToolArgs& args) {
    bool allLoaded = true;
    for (const std::string& path : args.m_Args) {
        allLoaded = Check(path) && allLoaded;
    }
    return allLoaded ? 0 : 1;
}
