#pragma once
// How the interface calls the host: announced first while the host traces
// calls, and a failure reported to the host with the call's text.

#include "HHostServices.h"

// The error to return for a failed host call: the host's answer when it
// gives another error than H_OK, otherwise the call's own error.
inline HError HFGReportFailure(const char* call, HError error, int line, const char* source) {
    const HError answer = HProcessErr(call, error, line, source);
    return answer == H_OK ? error : answer;
}

// Runs one host call given as an expression; its text is the one announced
// and reported.
#define HFG_HOST_CALL(text, call)                                                \
    [&]() -> HError {                                                            \
        if (HROInfo.m_bTraceCalls) {                                             \
            IOSpyProcCall((text), __LINE__, __FILE_NAME__);                      \
        }                                                                        \
        const HError hostError = (call);                                         \
        if (hostError != H_OK) {                                                 \
            return HFGReportFailure((text), hostError, __LINE__, __FILE_NAME__); \
        }                                                                        \
        return H_OK;                                                             \
    }()
