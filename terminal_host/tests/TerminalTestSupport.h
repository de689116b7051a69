#pragma once
// What the terminal host's tests share: an offscreen application, a private
// config folder with the shipped plug-ins registered, files, and waiting
// while the event loop runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ComScopedConfigHome.h"
#include "ComServer.h"
#include "ProjectXml.h"

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "KovraTerminal_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
}

inline const char* const SHIPPED_PLUGINS[] = {"libScrivel.so", "libKovraConsoleTransport.so",
                                              "libKovraSerialTransport.so"};

inline std::string PluginPath(const char* name) {
    return ProgramFolder() + "/" + name;
}

// The registrations of a test live in its own config folder.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        for (const char* plugin : SHIPPED_PLUGINS) {
            ASSERT_EQ(ComRegisterServerLibrary(PluginPath(plugin)), S_OK)
                << ComGetErrorDescription();
        }
        m_sFolder = m_Home.Path();
    }
    std::string File(const std::string& name) const { return m_sFolder + "/" + name; }

    ComScopedConfigHome m_Home;
    std::string m_sFolder;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the event loop until done() or the limit passes; the answer of done().
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Registry form of the shipped classes and objects, as project files hold them.
namespace TestIds {
inline constexpr const char* SCRIVEL = "{3B27272C-2DAB-4CAC-96B2-FDA5EF7ADC47}";
inline constexpr const char* SCRIVEL_VIEW = "{44A42DA2-4138-46D1-BB60-719706619231}";
inline constexpr const char* SCRIVEL_PAGE = "{0F2D17BA-74FF-433B-9938-470C8E7ADCE2}";
inline constexpr const char* CONSOLE = "{5C0E7A61-2B4D-4F1E-9A3C-7D19E0C4B201}";
inline constexpr const char* CONSOLE_TRANSPORT = "{5C0E7A63-2B4D-4F1E-9A3C-7D19E0C4B201}";
inline constexpr const char* SERIAL = "{5C0E7A71-2B4D-4F1E-9A3C-7D19E0C4B201}";
inline constexpr const char* SERIAL_TRANSPORT = "{5C0E7A73-2B4D-4F1E-9A3C-7D19E0C4B201}";
}  // namespace TestIds

// A project with the terminal view and one transport plug-in whose
// properties are given as name/value pairs.
inline std::string ProjectText(const char* transportPlugin, const char* transportId,
                               const std::vector<std::pair<std::string, std::string>>& props,
                               const std::string& viewProps = "") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Project xmlns=\"urn:Morvik:TelvaneProject\">\n  <Plugins>\n"
        "    <Plugin PluginID=\"" + std::string(TestIds::SCRIVEL) + "\">" + viewProps +
        "</Plugin>\n    <Plugin PluginID=\"" + transportPlugin + "\">";
    for (const auto& [name, value] : props) {
        text += "<Property Name=\"" + name + "\">" + value + "</Property>";
    }
    text += "</Plugin>\n  </Plugins>\n  <Views>\n    <View PluginID=\"" +
            std::string(TestIds::SCRIVEL) + "\" ViewID=\"" + TestIds::SCRIVEL_VIEW +
            "\"/>\n  </Views>\n  <Transport PluginID=\"" + transportPlugin + "\" TransportID=\"" +
            transportId + "\"/>\n</Project>\n";
    return text;
}
