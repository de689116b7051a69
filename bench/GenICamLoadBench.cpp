// Our side of the GenICam load benchmark: loads one file into our node map as
// many times as asked and prints the median time of one load.
//   kv_bench_genicam_load FILE [ROUNDS]
// Output: "ours <median ms> <nodes>" on one line, for scripts/bench-genicam-load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 20;
    if (rounds < 1 || rounds > 10000) {
        std::fprintf(stderr, "ROUNDS must lie in 1..10000\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // One copy of the file in memory, as the peer's program holds it.
    GenICam::gcstring xml;
    in.seekg(0, std::ios::end);
    xml.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(xml.data(), static_cast<std::streamsize>(xml.size()));

    std::vector<double> times;
    size_t nodes = 0;
    try {
        for (int i = 0; i < rounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto map = std::make_unique<GenApi::CNodeMapRef>("Device");
            map->_LoadXMLFromString(xml);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            if (i == 0) {
                GenApi::NodeList_t list;
                map->_GetNodes(list);
                nodes = list.size();
            }
        }
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "our node map did not load %s: %s\n", argv[1], e.GetDescription());
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("ours %.3f %zu\n", times[times.size() / 2], nodes);
    return 0;
}
