/*
 * Fills "%s" patterns, turns HRESULTs into text, and shows the host's warning and error boxes
 * through KvMessageBox.
 */
#include "TelvaneStrings.h"

#include <cstdio>

#include "ComServer.h"
#include "KvMessageBox.h"

std::string TelvaneFormat(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string text;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "%s" with no argument left is copied as it stands, so "a %s b %s" with {"x"} gives "a
        // x b %s".
        if (pattern.compare(i, 2, "%s") == 0 && next != args.end()) {
            text += *next++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string TelvaneErrorText(HRESULT hr) {
    std::string text = ComSystemMessage(hr);
    if (text.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "%X", static_cast<uint32_t>(hr));
        // The first 17 characters are "Undefined error: ", so E_FAIL with no system text gives
        // "Undefined error: 80004005".
        text = std::string(TelvaneString::UNDEFINED_ERROR.substr(0, 17)) + code;
    }
    return text;
}

void TelvaneMessage(std::string_view text) {
    KvMessageBox(text, TelvaneString::PROGRAM, KvMB::OK | KvMB::ICONWARNING);
}

void TelvaneErrorBox(HRESULT hr, bool described) {
    std::string text = described ? ComGetErrorDescription() : std::string();
    if (text.empty()) {
        text = TelvaneErrorText(hr);
    }
    KvMessageBox(text, TelvaneString::PROGRAM, KvMB::OK | KvMB::ICONERROR);
}
