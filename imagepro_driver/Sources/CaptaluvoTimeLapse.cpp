// AcqTimeLapse: a series of frames taken at an interval and saved as TIFF
// files named after the path and a running number. The first frame is
// taken at once; the others when the driver's timer says so, while the
// driver runs the host's message loop until the series ends.
//
// The timer ticks each minute of the interval (or once, for intervals under
// a minute); after the last whole minute it is set once for the remaining
// seconds, and when the time is up the next frame is taken and the timer is
// set to the period again.
#include <cstdio>
#include <string>
#include <vector>

#include "CaptaluvoDriver.h"
#include "IpImageFile.h"
#include "IpMessageLoop.h"

namespace {

constexpr uintptr_t TIME_LAPSE_TIMER = 4112;
constexpr int32_t MINUTE = 60;

KvString Status(KvResult code) {
    return KvString(TessaryStatusMessage(code));
}

}  // namespace

int32_t CaptaluvoDriver::TimeLapse(const char* path, int32_t count, int32_t firstNumber,
                                   int32_t interval, const IpRect* region, IpTimeLapseProc callback,
                                   intptr_t user) {
    if (!m_bOpen) {
        return IpTimeLapseStatus::NOT_OPEN;
    }
    if (interval < 2) {
        return IpTimeLapseStatus::BAD_ARGUMENT;
    }
    // One series at a time: the timer and the state are the driver's only ones.
    if (m_TimeLapse.m_bRunning) {
        return IpTimeLapseStatus::NO_TIMER;
    }
    const int32_t width = Control(IpControl::CAPTURE_WIDTH, 0, nullptr);
    const int32_t height = Control(IpControl::CAPTURE_HEIGHT, 0, nullptr);
    const IpRect area = region ? *region : IpRect{0, 0, width - 1, height - 1};
    // A region outside the frame has no lines to save.
    if (!path || count < 1 || area.m_nLeft < 0 || area.m_nTop < 0 || area.m_nRight < area.m_nLeft ||
        area.m_nBottom < area.m_nTop || area.m_nRight >= width || area.m_nBottom >= height) {
        return IpTimeLapseStatus::BAD_ARGUMENT;
    }
    CaptaluvoTimeLapse& lapse = m_TimeLapse;
    lapse = CaptaluvoTimeLapse{};
    lapse.m_sPath = path;
    lapse.m_nRemaining = count;
    lapse.m_nNextNumber = firstNumber;
    lapse.m_Region = area;
    lapse.m_pCallback = callback;
    lapse.m_nUser = user;
    lapse.m_nMinutes = interval / MINUTE;
    lapse.m_nSeconds = interval % MINUTE;
    lapse.m_nMinutesLeft = lapse.m_nMinutes;
    lapse.m_nPeriodMs = static_cast<uint32_t>(interval >= MINUTE ? MINUTE : interval) * 1000;
    lapse.m_nTimerId =
        IpSetTimer(m_pHostWindow, TIME_LAPSE_TIMER, lapse.m_nPeriodMs, AcqTimerCallBack);
    if (lapse.m_nTimerId == 0) {
        return IpTimeLapseStatus::NO_TIMER;
    }
    lapse.m_bRunning = true;
    TakeTimeLapseFrame();
    while (lapse.m_bRunning) {
        IpMessage message;
        while (lapse.m_bRunning && IpPeekMessage(&message, true)) {
            IpTranslateMessage(&message);
            IpDispatchMessage(&message);
        }
        if (lapse.m_bRunning && !IpWaitMessage()) {
            EndTimeLapse(IpTimeLapseStatus::NO_TIMER);
        }
    }
    return lapse.m_nStatus;
}

void CaptaluvoDriver::TimerTick() {
    CaptaluvoTimeLapse& lapse = m_TimeLapse;
    if (!lapse.m_bRunning || lapse.m_bInTick) {
        return;
    }
    lapse.m_bInTick = true;
    if (lapse.m_nMinutesLeft > 0) {
        --lapse.m_nMinutesLeft;
        if (lapse.m_nMinutesLeft > 0) {
            lapse.m_bInTick = false;
            return;
        }
        if (lapse.m_nSeconds > 0) {
            lapse.m_nTimerId =
                IpSetTimer(m_pHostWindow, lapse.m_nTimerId,
                           static_cast<uint32_t>(lapse.m_nSeconds) * 1000, AcqTimerCallBack);
            if (lapse.m_nTimerId == 0) {
                EndTimeLapse(IpTimeLapseStatus::NO_TIMER);
            }
            lapse.m_bInTick = false;
            return;
        }
    }
    IpKillTimer(m_pHostWindow, lapse.m_nTimerId);
    TakeTimeLapseFrame();
    if (lapse.m_bRunning) {
        lapse.m_nMinutesLeft = lapse.m_nMinutes;
        lapse.m_nTimerId =
            IpSetTimer(m_pHostWindow, TIME_LAPSE_TIMER, lapse.m_nPeriodMs, AcqTimerCallBack);
        if (lapse.m_nTimerId == 0) {
            EndTimeLapse(IpTimeLapseStatus::NO_TIMER);
        }
    }
    lapse.m_bInTick = false;
}

void CaptaluvoDriver::TakeTimeLapseFrame() {
    CaptaluvoTimeLapse& lapse = m_TimeLapse;
    const int32_t number = lapse.m_nNextNumber++;
    --lapse.m_nRemaining;
    const int32_t grabbed = Snap();
    // Without a frame there is nothing to save: the series ends here, and
    // the files already written stay as they are.
    if (grabbed != 0) {
        Message("Could not grab image, because " + Status(static_cast<KvResult>(grabbed)) + ".");
        EndTimeLapse(IpTimeLapseStatus::SAVE_FAILED);
        return;
    }
    if (lapse.m_pCallback) {
        lapse.m_pCallback(number, IpTimeLapseFlag::TAKING, lapse.m_nUser);
    }
    if (SaveTiff(lapse.m_sPath + std::to_string(number), lapse.m_Region) != 0) {
        EndTimeLapse(IpTimeLapseStatus::SAVE_FAILED);
        return;
    }
    if (lapse.m_pCallback) {
        lapse.m_pCallback(number, IpTimeLapseFlag::SAVED, lapse.m_nUser);
    }
    if (lapse.m_nRemaining <= 0) {
        EndTimeLapse(IpTimeLapseStatus::FINISHED);
    }
}

void CaptaluvoDriver::EndTimeLapse(int32_t status) {
    CaptaluvoTimeLapse& lapse = m_TimeLapse;
    if (!lapse.m_bRunning) {
        return;
    }
    IpKillTimer(m_pHostWindow, lapse.m_nTimerId);
    lapse.m_bRunning = false;
    lapse.m_nStatus = status;
}

int32_t CaptaluvoDriver::KillTimeLapse() {
    EndTimeLapse(IpTimeLapseStatus::KILLED);
    return 0;
}

int32_t CaptaluvoDriver::SaveTiff(const KvString& name, const IpRect& region) {
    // A callback may have closed the driver meanwhile.
    if (!m_bOpen) {
        return IpTimeLapseStatus::SAVE_FAILED;
    }
    // Samples as delivered: grey bytes, colour triples, or 16-bit words for
    // deeper frames (written as 8-bit triples they would be garbled).
    const int32_t samples = m_nBitDepth == 24 ? 3 : 1;
    const int32_t bits = m_nBitDepth == 8 || m_nBitDepth == 24 ? 8 : 16;
    IpFileFormat format;
    std::snprintf(format.m_sModule, sizeof format.m_sModule, "%s", IP_TIFF_MODULE);
    format.m_nWidth = region.m_nRight - region.m_nLeft + 1;
    format.m_nHeight = region.m_nBottom - region.m_nTop + 1;
    format.m_nSamplesPerPixel = samples;
    format.m_nBitsPerSample = bits;
    format.m_nPages = 1;
    const KvString path = name + ".TIF";
    IpFile* file = nullptr;
    if (IpFileOpenWrite(path.c_str_ascii(), &format, &file) != 0) {
        return IpTimeLapseStatus::SAVE_FAILED;
    }
    // Whole lines are read, and the region's columns written: a line is
    // always delivered from its left edge.
    const int32_t width = Control(IpControl::CAPTURE_WIDTH, 0, nullptr);
    const size_t pixel = DeliveredPixelSize();
    std::vector<uint8_t> line(static_cast<size_t>(width) * pixel);
    for (int32_t y = region.m_nTop; y <= region.m_nBottom; ++y) {
        if (GetLine(y, width, line.data()) != 0 ||
            IpFileWriteLine(file, line.data() + static_cast<size_t>(region.m_nLeft) * pixel) != 0) {
            // Closing a file short of lines writes nothing.
            IpFileClose(file);
            return IpTimeLapseStatus::SAVE_FAILED;
        }
    }
    return IpFileClose(file) == 0 ? 0 : IpTimeLapseStatus::SAVE_FAILED;
}
