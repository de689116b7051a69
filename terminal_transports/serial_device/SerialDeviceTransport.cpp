// A serial device of this machine through termios: a ttyS or ttyUSB port, or
// a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ComServer.h"
#include "TransportPlugin.h"

namespace {

// Stores the description for the caller and returns hr unchanged.
HRESULT Failure(HRESULT hr, const std::string& description) {
    ComSetErrorDescription(description);
    return hr;
}

// errno is copied first, since building the string and other library calls may change it. The
// HRESULT comes from that copy through ComFromErrno, and the text comes from strerror.
HRESULT SystemFailure(const std::string& what) {
    const int error = errno;
    return Failure(ComFromErrno(error), what + ": " + std::strerror(error));
}

// Exact lookup of a numeric rate in the table of termios speed constants: 115200 gives B115200,
// while an unlisted rate such as 100000 returns false and leaves speed untouched.
bool BaudConstant(unsigned long rate, speed_t& speed) {
    static const struct {
        unsigned long m_nRate;
        speed_t m_nSpeed;
    } rates[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
                 {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                 {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
                 {921600, B921600}};
    for (const auto& entry : rates) {
        if (entry.m_nRate == rate) {
            speed = entry.m_nSpeed;
            return true;
        }
    }
    return false;
}

// The line settings from the project's values; E_INVALIDARG names the bad one.
HRESULT LineSettings(const TransportValues& values, termios& tio) {
    // Short-circuit order matters here. An empty text never reaches strtoul, and end is only
    // looked at after BaudConstant has accepted the number. So "9600abc" parses to 9600, passes
    // the table, then fails on the trailing 'a'.
    const std::string baud = values.at("BaudRate");
    char* end = nullptr;
    speed_t speed;
    if (baud.empty() || !BaudConstant(std::strtoul(baud.c_str(), &end, 10), speed) || *end) {
        return Failure(E_INVALIDARG, "The baud rate \"" + baud + "\" is not supported.");
    }
    // cfmakeraw runs before the speed and flags so the choices below are not undone. The size,
    // parity, stop-bit and flow bits are cleared first, so each setting only has to OR in its own
    // bits.
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Each of the four settings accepts only its listed words, compared case-sensitively; the
    // first unknown one returns E_INVALIDARG before any device is opened.
    const std::string bits = values.at("DataBits");
    if (bits == "5") tio.c_cflag |= CS5;
    else if (bits == "6") tio.c_cflag |= CS6;
    else if (bits == "7") tio.c_cflag |= CS7;
    else if (bits == "8") tio.c_cflag |= CS8;
    else return Failure(E_INVALIDARG, "Data bits must be 5, 6, 7 or 8, not \"" + bits + "\".");
    const std::string parity = values.at("Parity");
    if (parity == "Odd") tio.c_cflag |= PARENB | PARODD;
    else if (parity == "Even") tio.c_cflag |= PARENB;
    else if (parity != "None")
        return Failure(E_INVALIDARG, "Parity must be None, Odd or Even, not \"" + parity + "\".");
    const std::string stop = values.at("StopBits");
    if (stop == "2") tio.c_cflag |= CSTOPB;
    else if (stop != "1")
        return Failure(E_INVALIDARG, "Stop bits must be 1 or 2, not \"" + stop + "\".");
    const std::string flow = values.at("FlowControl");
    if (flow == "Hardware") tio.c_cflag |= CRTSCTS;
    else if (flow == "Software") tio.c_iflag |= IXON | IXOFF;
    else if (flow != "None")
        return Failure(E_INVALIDARG,
                       "Flow control must be None, Hardware or Software, not \"" + flow + "\".");
    // With VMIN and VTIME both 0, a read returns at once with what is buffered, possibly nothing;
    // all waiting is done by poll in WaitFor.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return S_OK;
}

// Owns one file descriptor, which is -1 while closed. The destructor closes it, and Close may be
// called any number of times.
class SerialDeviceConnection final : public TransportConnection {
public:
    ~SerialDeviceConnection() override { Close(); }

    HRESULT Open(const TransportValues& values) override {
        // Kept even when Open fails; it names the device in every later message.
        m_sPath = values.at("Device");
        if (m_sPath.empty()) {
            return Failure(E_INVALIDARG, "No serial device is set.");
        }
        // The settings are checked and built into a zeroed termios before the device is opened, so
        // a bad value never touches the line.
        termios tio{};
        if (const HRESULT hr = LineSettings(values, tio); FAILED(hr)) {
            return hr;
        }
        // O_NONBLOCK makes read and write return EAGAIN instead of blocking, and Send and Receive
        // answer that with WaitFor. O_NOCTTY keeps the line from becoming the process's
        // controlling terminal.
        m_nFd = open(m_sPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_nFd < 0) {
            return SystemFailure("The serial device " + m_sPath + " cannot be opened");
        }
        // A path that opens but is not a terminal, such as a regular file, is closed again and
        // rejected.
        if (!isatty(m_nFd)) {
            Close();
            return Failure(E_INVALIDARG, m_sPath + " is not a serial device.");
        }
        if (tcsetattr(m_nFd, TCSANOW, &tio) != 0) {
            // The error is built before Close, since close can change errno.
            const HRESULT hr = SystemFailure("The line of " + m_sPath + " cannot be set up");
            Close();
            return hr;
        }
        // Drops input and output queued before the line was set up, so the first Receive sees only
        // new bytes.
        tcflush(m_nFd, TCIOFLUSH);
        return S_OK;
    }

    void Close() override {
        if (m_nFd >= 0) {
            close(m_nFd);
            m_nFd = -1;
        }
    }

    // Writes until all bytes are out, the deadline passes or stop is signalled, and length holds
    // the bytes written on every return. For example, with 10 wanted, 4 written, then EAGAIN and a
    // timeout, the result is S_OK with length 4.
    HRESULT Send(const uint8_t* data, unsigned int* length, ComEvent* stop,
                 DWORD timeoutMs) override {
        const unsigned int wanted = *length;
        *length = 0;
        const TransportDeadline deadline(timeoutMs);
        while (*length < wanted) {
            const ssize_t n = write(m_nFd, data + *length, wanted - *length);
            if (n > 0) {
                *length += static_cast<unsigned int>(n);
                continue;
            }
            // A zero write, EAGAIN or EINTR all lead to waiting until the line can take more.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return SystemFailure("Writing to " + m_sPath + " failed");
            }
            const HRESULT hr = WaitFor(POLLOUT, stop, deadline);
            if (hr != S_OK) {
                return hr == S_FALSE ? S_OK : hr;  // time out: what was sent
            }
        }
        return S_OK;
    }

    // Stop is checked before each read, so a pending stop ends the call with E_ABORT even if data
    // is waiting; length keeps the bytes already read.
    HRESULT Receive(uint8_t* data, unsigned int* length, ComEvent* stop, DWORD timeoutMs,
                    bool waitAll) override {
        const unsigned int wanted = *length;
        *length = 0;
        const TransportDeadline deadline(timeoutMs);
        while (*length < wanted) {
            if (stop && stop->TryTake()) {
                return E_ABORT;
            }
            const ssize_t n = read(m_nFd, data + *length, wanted - *length);
            if (n > 0) {
                *length += static_cast<unsigned int>(n);
                // Without waitAll any nonzero read ends the call. With waitAll the loop reads
                // again at once before it waits.
                if (!waitAll) {
                    return S_OK;
                }
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return SystemFailure("Reading from " + m_sPath + " failed");
            }
            const HRESULT hr = WaitFor(POLLIN, stop, deadline);
            if (hr != S_OK) {
                return hr == S_FALSE ? S_OK : hr;
            }
        }
        return S_OK;
    }

private:
    // S_OK when the line is ready, S_FALSE when the time ran out, E_ABORT when stopped.
    HRESULT WaitFor(short events, ComEvent* stop, const TransportDeadline& deadline) {
        // The stop event's descriptor is polled for POLLIN beside the line, so a stop wakes the
        // wait at once; without a stop event only the line is polled.
        for (;;) {
            pollfd fds[2] = {{m_nFd, events, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
            const int ready = poll(fds, stop ? 2 : 1, deadline.PollTimeout());
            // When a signal interrupts poll, the loop retries with the time still left on the
            // deadline.
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return SystemFailure("Waiting for " + m_sPath + " failed");
            }
            // Stop is looked at before hang-up, so a stop request wins. If the descriptor was
            // readable but TryTake gets nothing, the loop waits again.
            if (stop && (fds[1].revents & POLLIN) && stop->TryTake()) {
                return E_ABORT;
            }
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // Nothing more will come: a pseudo-terminal whose other side closed.
                return Failure(E_FAIL, "The line of " + m_sPath + " hung up.");
            }
            if (fds[0].revents & events) {
                return S_OK;
            }
            // A wake-up with no relevant event, or a zero return while time remains on the
            // deadline, loops instead of ending the wait.
            if (ready == 0 && deadline.PollTimeout() == 0) {
                return S_FALSE;
            }
        }
    }

    std::string m_sPath;
    int m_nFd = -1;
};

}  // namespace

// Built once as a function-local static; each call of the factory lambda makes a new, unopened
// connection. BaudConstant also accepts 300, 600, 460800 and 921600, which the listed baud values
// leave out.
const TransportDescription& ThisTransport() {
    static const TransportDescription description{
        ComGuid("{5C0E7A71-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        ComGuid("{5C0E7A72-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        "Kovra Serial Device Transport",
        "KovraTransports.SerialDevice.1",
        ComGuid("{5C0E7A73-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        "Serial Device",
        ComGuid("{5C0E7A74-2B4D-4F1E-9A3C-7D19E0C4B201}"),
        "Serial Device",
        {
            {"Device", "&Device:", "/dev/ttyUSB0", {"/dev/ttyUSB0", "/dev/ttyS0"}, true},
            {"BaudRate", "&Baud rate:", "9600",
             {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"},
             true},
            {"DataBits", "D&ata bits:", "8", {"5", "6", "7", "8"}, false},
            {"Parity", "&Parity:", "None", {"None", "Odd", "Even"}, false},
            {"StopBits", "&Stop bits:", "1", {"1", "2"}, false},
            {"FlowControl", "&Flow control:", "None", {"None", "Hardware", "Software"}, false},
        },
        [] { return std::make_unique<SerialDeviceConnection>(); },
    };
    return description;
}
