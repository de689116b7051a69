// The camera's console: commands written byte by byte to serial port 1 of
// the device, replies collected until the line falls silent, refusals judged.

#include "KovraConsoleText.h"
#include "KovraLog.h"
#include "KvDevice.h"
#include "KvThread.h"
#include "VarkelKovra.h"

namespace {

constexpr uint32_t CONSOLE_PORT = 1;

}  // namespace

// Sends the text one byte per SendCommand call and sleeps 1 ms after each byte. m_ConsoleMutex is
// held for the whole text, so a read or flush cannot land in the middle of a command. A byte that
// fails is logged and the loop goes on. The returned result is that of the last byte sent. Empty
// text sends nothing and returns OK.
KvResult VarkelKovra::WriteConsole(const KvString& text) {
    VL_TRACE(KOVRA_LOG, "KovraCIL: WriteConsole -> Enter, Cmd=%s", text.c_str_ascii());
    // A multicast slave gets MULTICAST_SLAVE before the device is touched; ReadConsole checks the
    // same thing.
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    KvDevice* device = GetDevice();
    if (!device) {
        return KV_ERROR("VarkelKovra: the camera has no device", KvCode::NOT_CONNECTED);
    }
    KvResult result = KvCode::OK;
    {
        KvMutexLock lock(m_ConsoleMutex);
        for (const char c : text.view()) {
            result = device->SendCommand(CONSOLE_PORT, &c, 1, 0);
            KvThread::Sleep(1);
            if (result != KvCode::OK) {
                VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! lResult=%i", result);
            }
        }
    }
    VL_TRACE(KOVRA_LOG, "KovraCIL: WriteConsole -> Exit %i", result);
    return result;
}

// Collects bytes until the line is silent and appends them to m_ConsoleBuffer. ProcessTempWarnings
// is then given the whole accumulated buffer, not just the new part. The listener gets only the
// newly received text, and gets nothing while m_bHideConsoleTraffic is set. With no device the
// received text is empty, but the buffer is still scanned. ReadConsole calls this under
// m_ConsoleMutex, which guards m_ConsoleBuffer.
void VarkelKovra::ReceiveConsoleText() {
    KvDevice* device = GetDevice();
    KvString received;
    if (device) {
        received =
            KovraReceiveConsoleText([device](uint8_t* buffer, uint32_t& size, uint32_t timeoutMs) {
                return device->ReceiveAnswer(CONSOLE_PORT, buffer, &size, timeoutMs, 0);
            });
    }
    m_ConsoleBuffer += received.view();
    ProcessTempWarnings(m_ConsoleBuffer);
    if (m_pConsoleListener && !m_bHideConsoleTraffic) {
        m_pConsoleListener->OnConsoleText(received);
    }
}

// Returns everything buffered so far plus what arrives now, then empties the buffer, so each byte
// is handed out once. A missing device is not an error here: the result is OK with whatever was
// buffered.
KvResult VarkelKovra::ReadConsole(KvString& text) {
    VL_TRACE(KOVRA_LOG, "KovraCIL: ReadConsole -> Enter");
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    {
        KvMutexLock lock(m_ConsoleMutex);
        ReceiveConsoleText();
        text = m_ConsoleBuffer;
        m_ConsoleBuffer.Empty();
    }
    VL_TRACE(KOVRA_LOG, "KovraCIL: ReadConsole -> Exit: aValue=%s", text.c_str_ascii());
    return KvCode::OK;
}

// Drops the replies queued on port 1, so the next read holds only answers to what is sent after
// this call.
KvResult VarkelKovra::FlushConsole() {
    KvDevice* device = GetDevice();
    if (!device) {
        return KV_ERROR("VarkelKovra: the camera has no device", KvCode::NOT_CONNECTED);
    }
    KvMutexLock lock(m_ConsoleMutex);
    return device->ResetAnswerQueue(CONSOLE_PORT);
}

// m_CommandMutex keeps one command's write, wait and read together against other commands.
// m_ConsoleMutex alone covers only a single write or read. A reply that IsErrorResponse judges as
// a refusal gives REFUSED.
KvResult VarkelKovra::SendKovraCommand(const char* command, unsigned long delayMs) {
    KvMutexLock lock(m_CommandMutex);
    KvResult result = WriteConsole(KvString(command));
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SendKovraCommand: WriteConsole: %s", command);
        return result;
    }
    // The delay gives the camera time to start answering before collection begins. Collection
    // stops at the first silence.
    if (delayMs != 0) {
        KvThread::Sleep(static_cast<uint32_t>(delayMs));
    }
    KvString reply;
    result = ReadConsole(reply);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SendKovraCommand: ReadConsole: %s",
                 reply.c_str_ascii());
        return result;
    }
    if (IsErrorResponse(reply.c_str_ascii())) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SendKovraCommand: resp: %s", reply.c_str_ascii());
        return KvCode::REFUSED;
    }
    return KvCode::OK;
}

// Works like SendKovraCommand but hands back the raw reply without judging it. An empty command
// skips the write and only reads what is pending.
KvResult VarkelKovra::SendTerminalCmd(KvString command, KvString& reply, int delayMs) {
    KvMutexLock lock(m_CommandMutex);
    if (!command.IsEmpty()) {
        const KvResult result = WriteConsole(command);
        if (result != KvCode::OK) {
            VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SendKovraCommand: WriteConsole: %s",
                     command.c_str_ascii());
            return result;
        }
        if (delayMs > 0) {
            KvThread::Sleep(static_cast<uint32_t>(delayMs));
        }
    }
    KvString text;
    const KvResult result = ReadConsole(text);
    // reply is set even when the read fails.
    reply = text;
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SendKovraCommand: ReadConsole: %s",
                 text.c_str_ascii());
        return result;
    }
    return KvCode::OK;
}

// Flushes first so the reply holds only this command's answer; the flush result is ignored. A null
// show, or one pointing at true, leaves the traffic visible. No m_CommandMutex is taken here.
KvResult VarkelKovra::Query(const char* command, uint32_t waitMs, const bool* show,
                            KvString& reply) {
    FlushConsole();
    // A hidden poll keeps its echo and its answer from the console listener.
    if (show && !*show) {
        m_bHideConsoleTraffic = true;
    }
    KvResult result = WriteConsole(KvString(command));
    if (result == KvCode::OK) {
        if (waitMs != 0) {
            KvThread::Sleep(waitMs);
        }
        result = ReadConsole(reply);
    }
    // Cleared whether the write or read succeeded or not, so later traffic reaches the listener
    // again.
    m_bHideConsoleTraffic = false;
    if (result != KvCode::OK) {
        return result;
    }
    return IsErrorResponse(reply.c_str_ascii()) ? KvCode::REFUSED : KvCode::OK;
}
