#pragma once
// kvsim as a process on one loopback address, for the tests of kvtool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SimChildProcess.h"

struct Kvsim {
    explicit Kvsim(const std::string& address, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {KVSIM_PATH, "--address", address};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_TRUE(m_Child.Start(argv));
        EXPECT_TRUE(m_Child.WaitForOutput("serving", std::chrono::seconds(10)));
    }
    SimChildProcess m_Child;
};
