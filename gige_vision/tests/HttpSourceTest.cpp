// GenICam files named by an HTTP URL, served by a small server on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "GigEVisionTestCamera.h"
#include "KvDevice.h"
#include "KvGigEVisionDeviceImpl.h"

namespace P = KvGigEVisionParam;

namespace {

// Answers GET requests from a table of paths; remembers the last request.
class TinyHttpServer {
public:
    // The constructor binds a TCP socket to the given address and port, listens with a backlog of
    // 4, and starts the serving thread only if both steps succeed. If the port is taken,
    // m_bListening stays false and no thread runs, which is why each test asserts IsListening
    // first. SO_REUSEADDR lets a later server bind the same port while an earlier socket on it is
    // still closing.
    TinyHttpServer(const std::string& address, uint16_t port) {
        m_nSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        m_bListening = ::bind(m_nSocket, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                       ::listen(m_nSocket, 4) == 0;
        if (m_bListening) {
            // The thread captures this, so the server must stay at one address until the
            // destructor has joined it.
            m_Thread = std::thread([this] { Serve(); });
        }
    }
    // The destructor raises the stop flag and joins before closing the listening socket, so Serve
    // never polls a closed descriptor. Serve notices the flag within one 50 ms poll, but only
    // after it has finished the connection it is handling, including any hold time.
    ~TinyHttpServer() {
        m_bStop = true;
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
        ::close(m_nSocket);
    }
    bool IsListening() const { return m_bListening; }
    // A later Put for the same path replaces the body. The Content-Length is taken from the body's
    // size when the request is answered.
    void Put(const std::string& path, std::string body) {
        std::lock_guard lock(m_mLock);
        m_Files[path] = std::move(body);
    }
    // The whole answer as written, sent as it is; the connection is closed
    // holdMs after it.
    void PutAnswer(const std::string& path, std::string answer, int holdMs = 0) {
        std::lock_guard lock(m_mLock);
        m_Answers[path] = {std::move(answer), holdMs};
    }
    // Returns a copy under the lock because the serving thread overwrites the text on every
    // request.
    std::string LastRequest() {
        std::lock_guard lock(m_mLock);
        return m_sLastRequest;
    }

private:
    // Connections are handled one at a time, and each carries exactly one request. The loop reads
    // the header, takes the path, picks the answer under the lock, sends it, waits holdMs and then
    // closes, so a client sees the end of the body as the end of the connection.
    void Serve() {
        while (!m_bStop) {
            pollfd fd{m_nSocket, POLLIN, 0};
            // The 50 ms poll time-out limits how long a stop request can go unseen while no client
            // is connecting.
            if (::poll(&fd, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(m_nSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[2048];
            // Only the header is read, up to the blank line. If the client closes early, whatever
            // arrived is still answered.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(n));
            }
            // For example, "GET /xml/cam.xml HTTP/1.1" gives start 4 and the next space at 16, so
            // the path is "/xml/cam.xml". If the text has no space, npos + 1 wraps to 0 and the
            // whole request becomes the path. That path matches nothing, so the answer is 404.
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::string answer;
            int holdMs = 0;
            {
                std::lock_guard lock(m_mLock);
                m_sLastRequest = request;
                auto it = m_Files.find(path);
                // The 404 body "not found" is exactly the 9 bytes that its Content-Length states.
                answer = it == m_Files.end()
                             ? "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"
                             : "HTTP/1.1 200 OK\r\nContent-Length: " +
                                   std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
                // A raw answer overrides a file stored under the same path. It also supplies the
                // hold time, which is 0 for files.
                if (auto raw = m_Answers.find(path); raw != m_Answers.end()) {
                    std::tie(answer, holdMs) = raw->second;
                }
            }
            // The loop resends the unsent rest after a partial send. MSG_NOSIGNAL makes a client
            // that has already gone away produce an error here, instead of a SIGPIPE that would
            // end the test process.
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n =
                    ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<size_t>(n);
            }
            // While the server sleeps, the connection stays open. A client still waiting for the
            // promised bytes then sees a stalled download rather than a closed one.
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            ::close(client);
        }
    }

    int m_nSocket = -1;
    bool m_bListening = false;
    // The flag is atomic because the destructor's thread writes it while Serve reads it.
    std::atomic<bool> m_bStop{false};
    // The mutex guards the three fields below, which the test thread and the serving thread both
    // touch.
    std::mutex m_mLock;
    std::map<std::string, std::string> m_Files;
    std::map<std::string, std::pair<std::string, int>> m_Answers;
    std::string m_sLastRequest;
    std::thread m_Thread;
};

}  // namespace

TEST(KvGigEVisionHttp, FilesComeFromTheServerPackedOrNot) {
    // The camera and the server use different loopback addresses, so the download cannot reach the
    // camera by mistake.
    GigEVisionTestCamera camera("127.0.0.175");
    TinyHttpServer server("127.0.0.176", 8080);
    ASSERT_TRUE(server.IsListening());
    const std::string xml(SimGenICamXml());
    const auto zip =
        SimZipPack("cam.xml", {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()});
    server.Put("/xml/cam.xml", xml);
    // The packed copy is stored under an upper-case .ZIP name, and the test expects it to be
    // accepted like the plain file.
    server.Put("/xml/Cam.ZIP", std::string(zip.begin(), zip.end()));

    for (const char* url :
         {"http://127.0.0.176:8080/xml/cam.xml", "http://127.0.0.176:8080/xml/Cam.ZIP"}) {
        SCOPED_TRACE(url);
        KvGigEVisionDevice device;
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, url), KvCode::OK);
        ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
        EXPECT_EQ(TextParam(device, P::XML_LOCATION), "http");
        // The Width node must be found in the node map built from the downloaded file.
        EXPECT_EQ(device.GetNodeType("Width"), 1u);
        const std::string request = server.LastRequest();
        EXPECT_NE(request.find("User-Agent: GenICam\r\n"), std::string::npos) << request;
        EXPECT_NE(request.find("Cache-Control: no-cache"), std::string::npos) << request;

        TempFolder folder;
        ASSERT_EQ(device.SaveGenICamXML(folder.Path("saved")), KvCode::OK);
        // For Cam.ZIP the saved file must be as long as the zip, not the unpacked XML, which shows
        // the file is saved exactly as downloaded.
        EXPECT_EQ(ReadFile(folder.Path("saved")).size(),
                  std::string(url).ends_with(".ZIP") ? zip.size() : xml.size())
            << "saved as served";
        ASSERT_EQ(device.Disconnect(), KvCode::OK);
    }

    for (const char* url :
         {"http://127.0.0.176:8080/xml/missing.xml", "http://127.0.0.176:8081/xml/cam.xml"}) {
        SCOPED_TRACE(url);
        KvGigEVisionDevice device;
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, url), KvCode::OK);
        // A failed download makes Connect fail without leaving the device connected.
        EXPECT_EQ(device.Connect(camera.m_Config, 0), KvCode::NOT_SUPPORTED);
        std::string message;
        EXPECT_EQ(ErrorCode(device, &message), KvCode::NOT_SUPPORTED);
        EXPECT_EQ(message, "Could not download file from HTTP server.");
        EXPECT_FALSE(device.GetDevice().IsConnected());
    }
}

// Answers that are not a plain file: redirections are followed (at most five,
// HTTP and HTTPS only), and a body that is not whole is reported as such, not
// parsed. Server on 127.0.13.4, camera on 127.0.13.3.
TEST(KvGigEVisionHttp, RedirectionsAreFollowedAndBrokenDownloadsReported) {
    GigEVisionTestCamera camera("127.0.13.3");
    TinyHttpServer server("127.0.13.4", 8080);
    ASSERT_TRUE(server.IsListening());
    const std::string xml(SimGenICamXml());
    server.Put("/xml/cam.xml", xml);
    // A redirection with an empty body, whose Location may be a relative path or a full URL.
    const auto redirect = [](const char* code, const std::string& to) {
        return std::string("HTTP/1.1 ") + code + "\r\nLocation: " + to +
               "\r\nContent-Length: 0\r\n\r\n";
    };
    // /moved takes two hops: a relative Location to /elsewhere, then an absolute URL to the real
    // file. Both forms must be followed.
    server.PutAnswer("/moved", redirect("301 Moved Permanently", "/elsewhere"));
    server.PutAnswer("/elsewhere", redirect("302 Found", "http://127.0.13.4:8080/xml/cam.xml"));
    // /loop points at itself forever, so only the redirection limit ends it.
    server.PutAnswer("/loop", redirect("302 Found", "/loop"));
    server.PutAnswer("/to-ftp", redirect("302 Found", "ftp://127.0.13.4/cam.xml"));
    // /cut promises 5000 bytes, sends 100 and closes at once, because its hold time is 0.
    server.PutAnswer("/cut",
                     "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + xml.substr(0, 100));
    // 300000000 bytes is more than 256 MB (268435456 bytes), so the size the header declares is
    // over the limit even though only 100 bytes follow.
    server.PutAnswer("/huge",
                     "HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\n" + xml.substr(0, 100));

    {
        KvGigEVisionDevice device;
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, "http://127.0.13.4:8080/moved"), KvCode::OK);
        ASSERT_EQ(device.Connect(camera.m_Config, 0), KvCode::OK) << device.GetInfoString().str();
        EXPECT_EQ(device.GetNodeType("Width"), 1u);
        // The last request the server saw must be for the final target, which proves both hops
        // were taken.
        EXPECT_NE(server.LastRequest().find("GET /xml/cam.xml "), std::string::npos);
        ASSERT_EQ(device.Disconnect(), KvCode::OK);
    }
    struct Case {
        const char* m_pPath;
        const char* m_pMessage;
    };
    const Case cases[] = {
        {"/loop", "Could not download file from HTTP server: more than 5 redirections."},
        {"/to-ftp", "Could not download file from HTTP server."},
        {"/cut",
         "Could not download file from HTTP server: the download broke off after 100 of 5000 "
         "bytes."},
        {"/huge", "Could not download file from HTTP server: the file is larger than 256 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pPath);
        KvGigEVisionDevice device;
        // Every case uses the same server and only changes the path.
        const KvString url(std::string("http://127.0.13.4:8080") + c.m_pPath);
        ASSERT_EQ(device.SetParameter(P::XML_SOURCE, url), KvCode::OK);
        EXPECT_EQ(device.Connect(camera.m_Config, 0), KvCode::NOT_SUPPORTED);
        std::string message;
        EXPECT_EQ(ErrorCode(device, &message), KvCode::NOT_SUPPORTED);
        EXPECT_EQ(message, c.m_pMessage);
    }

    // A server that stops sending: the time-out has its own message. (The
    // library waits 60 s; the download alone is tried with 1 s.)
    server.PutAnswer("/stalls", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<Regi", 3000);
    std::string body, problem;
    // KvHttpGet returns false and puts the reason in problem. The last argument is the time limit
    // the message reports.
    EXPECT_FALSE(KvHttpGet("http://127.0.13.4:8080/stalls", body, problem, 1));
    EXPECT_EQ(problem, "Could not download file from HTTP server: no complete answer within 1 s.");
}
