// The cut from a camera's answer to "gmn" to a registered model name.
#include <gtest/gtest.h>

#include "KvCameraModelProbe.h"

TEST(KvCameraModelProbe, CutsTheAnswerToTheModelName) {
    struct Case {
        const char* m_pAnswer;
        const char* m_pModel;
    };
    const Case cases[] = {
        {"gmn\r\n\r\nVKR-Q1-GE-1M\r\n\r\n:", "VKR-Q1"},
        {"\r\nVKR-T2-GE-1C\r\n\r\n:", "VKR-T2"},         // echo off, colour
        {"VKR-S2-ge-1M", "VKR-S2"},                      // lower-case letters cut too
        {"VKR-R4--V--x", "VKR-R4"},                      // every trailing dash goes
        {"VKR-Q2-GVxyz", "VKR-Q2-G"},                    // the last G or V among 1..10
        {"VKR-R1 1234", "VKR-R1 1234"},                  // none: the 11 characters stay
        {"xxVKR-S1", "VKR-S1"},                          // short answers cut to their end
        {"VKR-G", "VKR"},                                // a dash left alone goes too
        {"gmn\r\n\r\nError: unknown command\r\n:", ""},  // no model at all
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KvCutCameraModelName(c.m_pAnswer), c.m_pModel) << c.m_pAnswer;
    }
}
