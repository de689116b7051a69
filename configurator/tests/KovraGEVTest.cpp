// The program as a user starts it from a terminal.
#include <gtest/gtest.h>

#include "SimChildProcess.h"

TEST(KovraGEV, HelpSaysHowToStartItAndWhereItKeepsItsFiles) {
    int status = -1;
    const std::string text = SimRunProgram({KOVRAGEV_PATH, "--help"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.rfind("Usage: KovraGEV [options] [CONFIGURATION.xml]\n", 0), 0u) << text;
    EXPECT_NE(text.find("Varkel Inc/Kovra GigEVision Application.ini"), std::string::npos);
    EXPECT_NE(text.find("last_config.xml"), std::string::npos);
}
