// The functions the host finds by name: each hands over to the driver's one
// state.
#include "CaptaluvoDriver.h"

CAPTALUVO_EXPORT int32_t AcqOpen() {
    return TheCaptaluvoDriver().Open();
}

CAPTALUVO_EXPORT int32_t AcqClose() {
    return TheCaptaluvoDriver().Close();
}

CAPTALUVO_EXPORT int32_t AcqControl(int32_t code, int32_t value, void* pointer) {
    return TheCaptaluvoDriver().Control(code, value, pointer);
}

CAPTALUVO_EXPORT intptr_t AcqConfigDlgProc(void* window, uint32_t message, uintptr_t wParam,
                                           intptr_t /*lParam*/) {
    return TheCaptaluvoDriver().DialogProc(window, message, wParam);
}

CAPTALUVO_EXPORT int32_t AcqSnap() {
    return TheCaptaluvoDriver().Snap();
}

CAPTALUVO_EXPORT int32_t AcqGetLine(int32_t /*x*/, int32_t line, int32_t width, void* destination) {
    return TheCaptaluvoDriver().GetLine(line, width, destination);
}

CAPTALUVO_EXPORT int32_t AcqGetImage(int32_t image) {
    return TheCaptaluvoDriver().GetImage(image);
}

CAPTALUVO_EXPORT int32_t AcqAdd(int32_t count, int32_t divisor, IpProgressProc progress) {
    return TheCaptaluvoDriver().Add(count, divisor, progress);
}

CAPTALUVO_EXPORT int32_t AcqClearScreen() {
    return TheCaptaluvoDriver().ClearScreen();
}

CAPTALUVO_EXPORT int32_t AcqTimeLapse(const char* path, int32_t count, int32_t firstNumber,
                                      int32_t intervalSeconds, const IpRect* region,
                                      IpTimeLapseProc callback, intptr_t user) {
    return TheCaptaluvoDriver().TimeLapse(path, count, firstNumber, intervalSeconds, region,
                                          callback, user);
}

CAPTALUVO_EXPORT void AcqTimerCallBack(void* /*window*/, uint32_t /*message*/, uintptr_t /*id*/,
                                       uint32_t /*time*/) {
    TheCaptaluvoDriver().TimerTick();
}

CAPTALUVO_EXPORT int32_t AcqTimeLapseKill() {
    return TheCaptaluvoDriver().KillTimeLapse();
}

CAPTALUVO_EXPORT int32_t AcqSoftPassThruOpen(int32_t x, int32_t y, int32_t* width,
                                             int32_t* height) {
    return TheCaptaluvoDriver().OpenPreview(x, y, width, height);
}

CAPTALUVO_EXPORT int32_t AcqSoftPassThru(IpSurface* surface) {
    return TheCaptaluvoDriver().PaintPreview(surface);
}

CAPTALUVO_EXPORT int32_t AcqSoftPassThruClose() {
    return TheCaptaluvoDriver().ClosePreview();
}

// The driver keeps no error text of its own: its failures are shown as they
// happen.
CAPTALUVO_EXPORT int32_t AcqErrorMsg(char* buffer) {
    if (buffer) {
        buffer[0] = '\0';
    }
    return 0;
}

// No overlay hardware and no palette of the host's to follow.
CAPTALUVO_EXPORT int32_t AcqHardPassThruOpen(void* /*window*/) {
    return IP_NOT_AVAILABLE;
}

CAPTALUVO_EXPORT int32_t AcqSetPalette(const void* /*palette*/) {
    return IP_NOT_AVAILABLE;
}

// The rest of the interface has nothing to do with a camera that is grabbed
// frame by frame.
CAPTALUVO_EXPORT int32_t AcqStart() {
    return 0;
}

CAPTALUVO_EXPORT int32_t AcqFreeze() {
    return 0;
}

CAPTALUVO_EXPORT int32_t AcqPutLine(int32_t /*x*/, int32_t /*line*/, int32_t /*width*/,
                                    const void* /*source*/) {
    return 0;
}

CAPTALUVO_EXPORT int32_t AcqHardPassThruClose() {
    return 0;
}

CAPTALUVO_EXPORT int32_t AcqHardPassThruSetWindow(void* /*window*/, const IpRect* /*rect*/) {
    return 0;
}

CAPTALUVO_EXPORT int32_t AcqHardPassThruPaint(IpSurface* /*surface*/) {
    return 0;
}
