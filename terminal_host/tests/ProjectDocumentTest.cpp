// The document's connection: normal and exclusive mode, the receiver thread
// and the history, over the serial-device transport on a pseudo-terminal
// whose other end the test holds.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <thread>

#include "ComObject.h"
#include "KvMessageBoxRecorder.h"
#include "PluginObjects.h"
#include "ProjectDocument.h"
#include "TelvaneHandles.h"
#include "TerminalTestSupport.h"
#include "XmlPropertyBag.h"

namespace {

// A view that keeps what the document hands it.
class RecordingView final : public ComObject<IPluginView> {
public:
    // Each stub sets its out parameter through the comma operator before returning its code.
    HRESULT GetObjectID(GUID* id) override { return *id = GUID{}, S_OK; }
    HRESULT GetObjectName(BSTR* name) override { return *name = nullptr, E_NOTIMPL; }
    HRESULT GetWindowIcon(HICON* icon) override { return *icon = nullptr, E_NOTIMPL; }
    HRESULT CreatePluginWindow(HWND, HWND* window) override { return *window = nullptr, E_NOTIMPL; }
    HRESULT OnAttachDoument(IPluginDocument*) override { return S_OK; }
    HRESULT OnDetachDoument() override { return S_OK; }
    // A full update clears what was shown and is counted. Every update then appends its uLength
    // bytes, so m_sShown holds everything since the last full update and m_nVersion the latest
    // version.
    HRESULT OnUpdateDocument(UPDATE_INFO* info) override {
        if (info->bFullUpdate) {
            m_sShown.clear();
            ++m_nFullUpdates;
        }
        m_sShown.append(reinterpret_cast<const char*>(info->arrText), info->uLength);
        m_nVersion = info->uVersion;
        return S_OK;
    }
    HRESULT OnActivateView() override { return S_OK; }
    HRESULT OnDeactivateView() override { return S_OK; }
    HRESULT GetUIState(unsigned int, UI_STATE* state) override { return *state = UI_DISABLED, S_OK; }

    std::string m_sShown;
    int m_nFullUpdates = 0;
    uint32_t m_nVersion = 0;

protected:
    // Only IUnknown and IPluginView give an interface pointer; any other id gives nullptr.
    void* Find(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IPluginView ? static_cast<IPluginView*>(this)
                                                             : nullptr;
    }
};

class ProjectDocumentTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        char name[128];
        int slave = -1;
        // openpty is given a name buffer; 128 bytes is room for the device path it writes.
        ASSERT_EQ(openpty(&m_nMaster, &slave, name, nullptr, nullptr), 0);
        // The slave end is closed at once and only its name is kept, so the transport opens the
        // device itself by path while the test holds the master end.
        close(slave);
        m_sSlave = name;
        CLSID serial;
        ComGuidFromString(TestIds::SERIAL, serial);
        ASSERT_EQ(CreateTerminalPlugin(serial, m_pSerial), S_OK);
        // The line settings as a project would hold them.
        auto transports = CollectTransports(m_pSerial.Get());
        ASSERT_EQ(transports.size(), 1u);
        m_Transport = TransportRecord{serial, m_pSerial, transports[0]};
        // Gives the plug-in the pseudo-terminal's path, so a later Connect opens this test's own
        // line.
        SetDevice(m_sSlave);
    }
    void TearDown() override { close(m_nMaster); }

    // Builds a project text with the given device at 115200 baud, writes and loads it, and hands
    // one Plugin element to the serial plug-in's persistence Load through an XmlPropertyBag.
    void SetDevice(const std::string& device) {
        std::string text = ProjectText(TestIds::SERIAL, TestIds::SERIAL_TRANSPORT,
                                       {{"Device", device}, {"BaudRate", "115200"}});
        ProjectXmlEngine engine;
        const std::string path = File("line.tlprj");
        WriteText(path, text);
        ASSERT_EQ(engine.Setup(), S_OK);
        XmlDocPtr doc;
        std::string reason;
        ASSERT_EQ(engine.Load(path, doc, reason), S_OK) << reason;
        std::vector<xmlNode*> nodes;
        // XPath positions count from 1, so Plugin[2] is the second Plugin element, whose
        // properties the serial plug-in loads here.
        ASSERT_EQ(engine.Select(doc.get(), nullptr, "/doc:Project/doc:Plugins/doc:Plugin[2]", nodes), S_OK);
        XmlPropertyBag bag(engine, doc.get(), nodes.at(0));
        ASSERT_EQ(PersistenceOf(m_pSerial.Get())->Load(&bag, nullptr), S_OK);
    }

    // What arrived at the other end within a short while.
    std::string ReadMaster(size_t wanted) {
        std::string got;
        // Reads until wanted bytes have come or nothing becomes readable for five seconds, so a
        // short result shows the bytes never arrived instead of hanging the test.
        while (got.size() < wanted) {
            pollfd fd{m_nMaster, POLLIN, 0};
            if (poll(&fd, 1, 5000) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = read(m_nMaster, buffer, sizeof buffer);
            // End of file or a read error also ends the loop with whatever was gathered.
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    int m_nMaster = -1;
    std::string m_sSlave;
    ComPtr<ITerminalPlugin> m_pSerial;
    std::optional<TransportRecord> m_Transport;
};

}  // namespace

TEST_F(ProjectDocumentTest, NormalAndExclusiveModeRefuseWhatBelongsToTheOther) {
    KvMessageBoxRecorder boxes;
    ProjectDocument document(nullptr);
    // No transport: nothing can be sent, and the user is told why.
    EXPECT_EQ(document.AcceptChanges(), S_FALSE);
    EXPECT_EQ(document.SendChar('x'), E_ACCESSDENIED);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].m_sText.str(), "Connection transport is not defined!");

    document.SetTransport(m_Transport);
    EXPECT_EQ(document.AcceptChanges(), S_OK);  // defined, not connected
    std::string hello = "hello";
    // Sending connects on demand, as IsConnected afterwards shows.
    EXPECT_EQ(document.SendString(hello.data()), S_OK);  // connects first
    EXPECT_TRUE(document.IsConnected());
    EXPECT_EQ(ReadMaster(5), "hello");
    unsigned char byte = 'e';
    unsigned int length = 1;
    // In normal mode the exclusive-mode calls are refused: SendArrayEx with E_ACCESSDENIED and
    // ResumeReceiver with E_FAIL.
    EXPECT_EQ(document.SendArrayEx(&byte, &length, 0, 1000), E_ACCESSDENIED);
    EXPECT_EQ(document.ResumeReceiver(), E_FAIL);

    EXPECT_EQ(document.EnterExclusiveMode(), S_OK);
    // Exclusive mode and the paused receiver are each held once, so a second request for either is
    // refused.
    EXPECT_EQ(document.EnterExclusiveMode(), E_ACCESSDENIED);
    EXPECT_EQ(document.PauseReceiver(), S_OK);
    EXPECT_EQ(document.PauseReceiver(), E_FAIL);
    // While exclusive mode is held, the normal-mode calls are refused in turn.
    EXPECT_EQ(document.AcceptChanges(), S_FALSE);
    EXPECT_EQ(document.SendChar('x'), E_ACCESSDENIED);
    EXPECT_EQ(document.SendArrayEx(&byte, &length, 0, 1000), S_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(ReadMaster(1), "e");
    // The exclusive holder reads what the receiver would otherwise have taken.
    ASSERT_EQ(write(m_nMaster, "abc", 3), 3);
    unsigned char in[8] = {};
    length = 3;
    // The bytes written while the receiver is paused reach ReceiveArrayEx and never the history,
    // so the version stays 0.
    EXPECT_EQ(document.ReceiveArrayEx(in, &length, 0, 5000, VARIANT_TRUE), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(in), length), "abc");
    EXPECT_TRUE(document.History().empty());
    unsigned int version = 99;
    EXPECT_EQ(document.GetVersionNumber(&version), S_OK);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(document.ClearHistory(), S_OK);  // paused: nothing happens
    EXPECT_EQ(document.GetVersionNumber(&version), S_OK);
    EXPECT_EQ(version, 0u);

    // The receiver is resumed before exclusive mode is left, and leaving a second time fails.
    EXPECT_EQ(document.ResumeReceiver(), S_OK);
    EXPECT_EQ(document.LeaveExclusiveMode(), S_OK);
    EXPECT_EQ(document.LeaveExclusiveMode(), E_FAIL);
    EXPECT_TRUE(document.Disconnect());
    // Still only the one box shown at the start.
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// Two megabytes written as fast as the line takes them: the history and the
// views get every byte once and in order; clearing bumps the version and
// empties the views with a full update.
TEST_F(ProjectDocumentTest, ReceiverLosesAndDoublesNothingUnderAFlood) {
    KvMessageBoxRecorder boxes;
    std::atomic<int> notified{0};
    // The callback only counts notifications; by the end there must have been at least one.
    ProjectDocument document([&] { ++notified; });
    document.SetTransport(m_Transport);
    ComPtr<RecordingView> view(new RecordingView);
    DocumentView wrapper(GUID{}, ComPtr<IPluginView>(view.Get()));
    // The document is given the address of the stack object wrapper; it is removed again before
    // wrapper goes out of scope.
    document.AddView(&wrapper);
    ASSERT_TRUE(document.Connect());

    // 2 << 20 is 2,097,152 bytes.
    std::string sent(2 << 20, '\0');
    for (size_t i = 0; i < sent.size(); ++i) {
        // Because of the i / 251 term, the pattern does not repeat every 256 bytes: i = 0 gives 0,
        // i = 256 gives (1792 + 1) & 0xFF = 1, and i = 251 gives 1758 & 0xFF = 222. A lost,
        // doubled or shifted block therefore fails the comparison.
        sent[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    std::thread writer([&] {
        size_t done = 0;
        while (done < sent.size()) {
            // A partial write is continued from where it stopped. After a failed write the loop
            // waits up to 100 ms for room before trying again.
            const ssize_t n = write(m_nMaster, sent.data() + done, sent.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else {
                pollfd fd{m_nMaster, POLLOUT, 0};
                poll(&fd, 1, 100);
            }
        }
    });
    // Updates are taken on this thread, as the window's thread takes them.
    EXPECT_TRUE(WaitUntil(
        [&] {
            document.DeliverUpdates();
            return view->m_sShown.size() >= sent.size();
        },
        std::chrono::seconds(120)));
    writer.join();
    EXPECT_EQ(view->m_sShown.size(), sent.size());
    // The whole strings are compared, so any loss, doubling or reordering shows up.
    EXPECT_TRUE(view->m_sShown == sent);
    const std::vector<uint8_t> history = document.History();
    EXPECT_TRUE(std::string(history.begin(), history.end()) == sent);
    unsigned int version = 0;
    document.GetVersionNumber(&version);
    // The view's last update carries the document's current version.
    EXPECT_EQ(view->m_nVersion, version);
    EXPECT_GT(notified.load(), 0);

    // Clearing adds one to the version, and the next delivery sends a single full update with no
    // text.
    ASSERT_EQ(document.ClearHistory(), S_OK);
    document.DeliverUpdates();
    EXPECT_EQ(view->m_nFullUpdates, 1);
    EXPECT_TRUE(view->m_sShown.empty());
    EXPECT_EQ(view->m_nVersion, version + 1);
    EXPECT_TRUE(document.History().empty());

    document.RemoveView(&wrapper);
    EXPECT_TRUE(boxes.Shown().empty());
}

// A line that cannot be opened is reported with its reason and leaves the
// project disconnected.
TEST_F(ProjectDocumentTest, ConnectionThatCannotOpenIsReported) {
    // Points the plug-in at a path that does not exist in the test's directory, so opening the
    // line fails.
    SetDevice(File("no-such-tty"));
    KvMessageBoxRecorder boxes;
    ProjectDocument document(nullptr);
    document.SetTransport(m_Transport);
    EXPECT_FALSE(document.Connect());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // Only part of the message is matched: the device path, the words cannot be opened and the
    // start of the system's error text.
    EXPECT_NE(boxes.Shown()[0].m_sText.str().find("no-such-tty cannot be opened: No such file"),
              std::string::npos)
        << boxes.Shown()[0].m_sText.str();
    EXPECT_FALSE(document.IsConnected());
}

// The terminal view enables its commands as the connection allows, and a
// paste while another plug-in holds the receiver sends nothing.
TEST_F(ProjectDocumentTest, TerminalViewCommandsFollowTheConnection) {
    KvMessageBoxRecorder boxes;
    ProjectDocument document([] {});
    CLSID scrivel;
    ComGuidFromString(TestIds::SCRIVEL, scrivel);
    ComPtr<ITerminalPlugin> plugin;
    ASSERT_EQ(CreateTerminalPlugin(scrivel, plugin), S_OK);
    auto views = CollectViews(plugin.Get());
    ASSERT_EQ(views.size(), 1u);
    QWidget parent;
    HWND handle = nullptr;
    // The view's window is created under a local QWidget, which destroys it at the end of the
    // test.
    ASSERT_EQ(views[0]->CreatePluginWindow(TelvaneHandle(&parent), &handle), S_OK);
    DocumentView view(scrivel, views[0]);
    document.AddView(&view);
    const auto state = [&](unsigned int command) {
        UI_STATE result = UI_DONTCARE;
        EXPECT_EQ(views[0]->GetUIState(command, &result), S_OK);
        return result;
    };
    // sendEvent delivers the command to the widget at once on this thread, whatever state the
    // command shows.
    const auto run = [&](unsigned int command) {
        TelvaneCommandEvent event(command);
        QApplication::sendEvent(TelvaneWidget(handle), &event);
    };
    using namespace TelvaneCommand;
    for (const unsigned int command :
         {EDIT_PASTE, EDIT_CLEAR_ALL, EDIT_COPY, EDIT_SELECT_ALL, EDIT_UNDO, EDIT_CUT}) {
        EXPECT_EQ(state(command), UI_DISABLED) << command;  // no transport, nothing shown
    }
    document.SetTransport(m_Transport);
    ASSERT_TRUE(document.Connect());
    // Once connected, paste is possible, but clearing stays disabled while nothing has been shown.
    EXPECT_EQ(state(EDIT_PASTE), UI_ENABLED);
    EXPECT_EQ(state(EDIT_CLEAR_ALL), UI_DISABLED);
    ASSERT_EQ(write(m_nMaster, "abc\r\n", 5), 5);
    // Select all becomes enabled only after the line's text has been delivered to the view.
    ASSERT_TRUE(WaitUntil([&] {
        document.DeliverUpdates();
        return state(EDIT_SELECT_ALL) == UI_ENABLED;
    }));
    EXPECT_EQ(state(EDIT_CLEAR_ALL), UI_ENABLED);
    // Copy needs a selection; it turns on only after select all has run.
    EXPECT_EQ(state(EDIT_COPY), UI_DISABLED);
    run(EDIT_SELECT_ALL);
    EXPECT_EQ(state(EDIT_COPY), UI_ENABLED);
    EXPECT_EQ(state(EDIT_UNDO), UI_DISABLED);

    ASSERT_EQ(document.PauseReceiver(), S_OK);
    // With the receiver paused, paste and clear are both disabled.
    EXPECT_EQ(state(EDIT_PASTE), UI_DISABLED);
    EXPECT_EQ(state(EDIT_CLEAR_ALL), UI_DISABLED);
    QApplication::clipboard()->setText("pasted");
    // The paste command is sent anyway, with text on the clipboard, to show that it has no effect
    // while the receiver is held.
    run(EDIT_PASTE);
    ASSERT_EQ(document.ResumeReceiver(), S_OK);
    ASSERT_EQ(document.SendChar('x'), S_OK);
    EXPECT_EQ(ReadMaster(1), "x");  // the paste sent nothing before it

    // Clearing empties the history, and after delivery there is nothing left to select.
    run(EDIT_CLEAR_ALL);
    document.DeliverUpdates();
    EXPECT_EQ(state(EDIT_SELECT_ALL), UI_DISABLED);
    EXPECT_TRUE(document.History().empty());
    document.RemoveView(&view);
    EXPECT_TRUE(boxes.Shown().empty());
}
