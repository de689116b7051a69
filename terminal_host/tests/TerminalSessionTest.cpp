// KovraTerminal against the simulated camera: through the camera console of
// the device and through a serial device (the pseudo-terminal kvtool links
// the console to).
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <regex>

#include "ComMemory.h"
#include "KvMessageBoxRecorder.h"
#include "KvSimKovraCamera.h"
#include "KvSimKovraModels.h"
#include "MainFrame.h"
#include "MainView.h"
#include "SimChildProcess.h"
#include "TerminalTestSupport.h"

namespace {

struct Kvsim {
    explicit Kvsim(const std::string& address, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {KVSIM_PATH, "--address", address, "--model", "VKR-Q2",
                                         "--color"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_TRUE(m_Child.Start(argv));
        EXPECT_TRUE(m_Child.WaitForOutput("serving", std::chrono::seconds(10)));
    }
    SimChildProcess m_Child;
};

// What the view shows, as a user gets it: Select All, then Copy.
std::string ShownText(MainView& view) {
    view.ForwardCommand(TelvaneCommand::EDIT_SELECT_ALL);
    view.ForwardCommand(TelvaneCommand::EDIT_COPY);
    return QApplication::clipboard()->text().toStdString();
}

class TerminalSession : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        m_nTaskBlocks = ComLiveTaskBlocks();
        m_nStrings = ComLiveStrings();
    }
    // Whatever the session did, the plug-ins hold no object any more and
    // every string and block that crossed was freed by its owner.
    void TearDown() override {
        for (const char* plugin : SHIPPED_PLUGINS) {
            EXPECT_EQ(ComLibraryCanUnloadNow(PluginPath(plugin)), S_OK) << plugin;
        }
        EXPECT_EQ(ComLiveTaskBlocks(), m_nTaskBlocks);
        EXPECT_EQ(ComLiveStrings(), m_nStrings);
    }

    // Opens the project, connects and types "gmn": the model name comes back.
    void TypeGmn(const std::string& project) {
        KvMessageBoxRecorder boxes;
        const std::string path = File("camera.tlprj");
        WriteText(path, project);
        {
            MainFrame frame;
            frame.show();
            ASSERT_TRUE(frame.OpenProject(QString::fromStdString(path)));
            ASSERT_EQ(frame.View()->count(), 1);
            EXPECT_EQ(frame.View()->tabText(0), "Terminal View");
            frame.Connect();
            ASSERT_TRUE(frame.View()->Document().IsConnected())
                << (boxes.Shown().empty() ? "" : boxes.Shown().back().m_sText.str());
            QWidget* window = frame.View()->ActiveViewWindow();
            ASSERT_NE(window, nullptr);
            QTest::keyClicks(window, "gmn");
            QTest::keyClick(window, Qt::Key_Return);
            // The echo and the answer, each on its own line. The answer's bytes
            // come one by one from the console: wait for its line end too.
            EXPECT_TRUE(WaitUntil([&] {
                return ShownText(*frame.View()).find("gmn\r\n\r\nVKR-Q2-GE-1C\r\n") !=
                       std::string::npos;
            })) << ShownText(*frame.View());
            EXPECT_EQ(frame.statusBar()->findChild<QLabel*>("ConnectionPane")->text(),
                      "  Connected  ");
            frame.Disconnect();
            EXPECT_FALSE(frame.View()->Document().IsConnected());
            frame.close();
        }
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().m_sText.str();
    }

    int64_t m_nTaskBlocks = 0;
    int64_t m_nStrings = 0;
};

}  // namespace

TEST_F(TerminalSession, TypedCommandReachesTheCameraThroughItsConsole) {
    Kvsim kvsim("127.0.19.1");
    TypeGmn(ProjectText(TestIds::CONSOLE, TestIds::CONSOLE_TRANSPORT,
                        {{"DeviceAddress", "127.0.19.1"}, {"BaudRate", "9600"}}));
}

TEST_F(TerminalSession, TypedCommandReachesTheCameraThroughThePseudoTerminalLink) {
    Kvsim kvsim("127.0.19.2");
    SimChildProcess link;
    ASSERT_TRUE(link.Start({KVTOOL_PATH, "--address", "127.0.19.2", "link-serial"}));
    ASSERT_TRUE(link.WaitForOutput("\n", std::chrono::seconds(10))) << link.Output();
    std::smatch match;
    const std::string output = link.Output();
    ASSERT_TRUE(std::regex_search(output, match, std::regex("linked to (\\S+)"))) << output;
    TypeGmn(ProjectText(TestIds::SERIAL, TestIds::SERIAL_TRANSPORT,
                        {{"Device", match[1].str()}, {"BaudRate", "9600"}, {"DataBits", "8"},
                         {"Parity", "None"}, {"StopBits", "1"}, {"FlowControl", "None"}}));
}

// The camera's help text asked again and again at 115200 baud, more than the
// device's receive buffer holds: the view gets every byte once, in order,
// while the window keeps handling its other events.
TEST_F(TerminalSession, FloodOfAnswersArrivesWholeWhileTheWindowKeepsWorking) {
    Kvsim kvsim("127.0.19.3", {"--console-baud", "115200"});
    const std::string path = File("flood.tlprj");
    WriteText(path, ProjectText(TestIds::CONSOLE, TestIds::CONSOLE_TRANSPORT,
                                {{"DeviceAddress", "127.0.19.3"}, {"BaudRate", "115200"}}));
    constexpr int ROUNDS = 10;
    // The same camera in this process tells what each round must bring.
    KovraCameraOptions options;
    options.m_bColor = true;
    options.m_nBaudRate = 0;
    KvSimKovraCamera camera(*FindKovraModel("VKR-Q2"), options);
    // Without echo the answers follow one another whenever the lines arrive.
    camera.Write("sem off\r");
    camera.Advance(std::chrono::seconds(1));
    camera.ReadAll();
    std::string commands;
    for (int i = 0; i < ROUNDS; ++i) {
        commands += "h\r";
    }
    camera.Write(commands);
    camera.Advance(std::chrono::seconds(ROUNDS));
    const std::string expected = camera.ReadAll();
    ASSERT_GT(expected.size(), 16384u);

    KvMessageBoxRecorder boxes;
    {
        MainFrame frame;
        frame.show();
        ASSERT_TRUE(frame.OpenProject(QString::fromStdString(path)));
        frame.Connect();
        ProjectDocument& document = frame.View()->Document();
        ASSERT_TRUE(document.IsConnected());
        const auto history = [&] {
            const std::vector<uint8_t> bytes = document.History();
            return std::string(bytes.begin(), bytes.end());
        };
        std::string echoOff = "sem off\r";
        ASSERT_EQ(document.SendString(echoOff.data()), S_OK);
        ASSERT_TRUE(WaitUntil([&] { return history().find("OK\r\n\r\n:") != std::string::npos; }))
            << history();
        ASSERT_EQ(document.ClearHistory(), S_OK);
        // A timer of the window looks at the view while the answers stream in.
        bool sawPart = false;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const size_t shown = ShownText(*frame.View()).size();
            sawPart = sawPart || (shown > 0 && shown < expected.size());
        });
        ticker.start(20);
        // All commands at once: the camera queues the lines and answers them back to back.
        ASSERT_EQ(document.SendString(commands.data()), S_OK);
        EXPECT_TRUE(WaitUntil([&] { return history().size() >= expected.size(); },
                              std::chrono::seconds(60)));
        QApplication::processEvents();
        EXPECT_EQ(history(), expected);
        ticker.stop();
        EXPECT_TRUE(sawPart);  // the window ran its timer while the flood went on
        // What the view shows is the whole history, line for line.
        std::string shown = ShownText(*frame.View());
        std::string wanted = expected;
        std::erase(wanted, '\r');
        std::erase(shown, '\r');
        EXPECT_EQ(shown, wanted);
        frame.close();
    }
    EXPECT_TRUE(boxes.Shown().empty());
}
