#pragma once
// A capture driver loaded into the host: the shared library opened with
// dlopen and every export of the calling contract found by name.

#include <string>

#include "IpCaptureDriver.h"

struct IpDriverExports {
    IpAcqOpenFn AcqOpen = nullptr;
    IpAcqCloseFn AcqClose = nullptr;
    IpAcqControlFn AcqControl = nullptr;
    IpAcqConfigDlgProcFn AcqConfigDlgProc = nullptr;
    IpAcqSnapFn AcqSnap = nullptr;
    IpAcqGetLineFn AcqGetLine = nullptr;
    IpAcqGetImageFn AcqGetImage = nullptr;
    IpAcqAddFn AcqAdd = nullptr;
    IpAcqClearScreenFn AcqClearScreen = nullptr;
    IpAcqTimeLapseFn AcqTimeLapse = nullptr;
    IpAcqTimerCallBackFn AcqTimerCallBack = nullptr;
    IpAcqTimeLapseKillFn AcqTimeLapseKill = nullptr;
    IpAcqSoftPassThruOpenFn AcqSoftPassThruOpen = nullptr;
    IpAcqSoftPassThruFn AcqSoftPassThru = nullptr;
    IpAcqSoftPassThruCloseFn AcqSoftPassThruClose = nullptr;
    IpAcqErrorMsgFn AcqErrorMsg = nullptr;
    IpAcqHardPassThruOpenFn AcqHardPassThruOpen = nullptr;
    IpAcqSetPaletteFn AcqSetPalette = nullptr;
    IpAcqStartFn AcqStart = nullptr;
    IpAcqFreezeFn AcqFreeze = nullptr;
    IpAcqPutLineFn AcqPutLine = nullptr;
    IpAcqHardPassThruCloseFn AcqHardPassThruClose = nullptr;
    IpAcqHardPassThruSetWindowFn AcqHardPassThruSetWindow = nullptr;
    IpAcqHardPassThruPaintFn AcqHardPassThruPaint = nullptr;
};

class IpDriverModule {
public:
    IpDriverModule() = default;
    ~IpDriverModule();
    IpDriverModule(const IpDriverModule&) = delete;
    IpDriverModule& operator=(const IpDriverModule&) = delete;

    // Loads the library and finds every export; false and the reason (the
    // loader's message, or the exports that are missing) otherwise.
    bool Load(const std::string& path, std::string& error);
    const IpDriverExports& Exports() const { return m_Exports; }

private:
    void* m_pHandle = nullptr;
    IpDriverExports m_Exports;
};
