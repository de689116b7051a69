#pragma once
// kvsim as a child process on one address, for the tests of the tools and
// programs that talk to it; the test target defines KVSIM_PATH. The
// simulator is serving once the object is made, and is killed with it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SimChildProcess.h"

struct SimKvsim {
    explicit SimKvsim(const std::string& address, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {KVSIM_PATH, "--address", address};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_TRUE(m_Child.Start(argv));
        m_bServing = m_Child.WaitForOutput("serving", std::chrono::seconds(10));
        EXPECT_TRUE(m_bServing) << "kvsim " << address << " did not start: " << m_Child.Output();
    }
    bool IsServing() const { return m_bServing; }

    SimChildProcess m_Child;
    bool m_bServing = false;
};
