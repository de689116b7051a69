// The Qt application every test of the display runs in, on the offscreen
// platform so that no test needs a screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class OffscreenApplication : public testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "KvDispExLib_tests";
        static char* argv[] = {name, nullptr};
        m_pApp = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_pApp.reset(); }

private:
    std::unique_ptr<QApplication> m_pApp;
};

testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace
