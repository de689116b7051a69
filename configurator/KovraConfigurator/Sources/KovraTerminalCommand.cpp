/*
 * Parses a line typed in the camera terminal, together with the camera's reply, into a command:
 * the first known mnemonic the line holds, plus either the value it sets or the camera's answer.
 * An "Error" reply, a line starting "h ", or a line containing "rc" yields a command with no
 * mnemonic. The "run" flag is noted before the "rc" check. The command's predicates tell the page
 * which follow-up it needs, and two helpers turn speed and exposure answers into status text.
 */
#include "KovraTerminalCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The mnemonics a panel follows, in the order they are looked for: the
// first one found in the line decides.
constexpr std::string_view MNEMONICS[] = {
    "lfu",   "lff",   "shm",   "ghm",   "shw",   "ghw",   "svm",   "gvm",   "svw",
    "gvw",   "sst",   "gst",   "sli",   "gli",   "sfr",   "gfr",   "sft",   "gft",
    "ssp",   "gsp",   "std",   "gtd",   "spe",   "gpe",   "sde",   "gde",   "sao 0",
    "gao 0", "sao 1", "gao 1", "sao 2", "gao 2", "sag 0", "gag 0", "sag 1", "gag 1",
    "sag 2", "gag 2", "sdm",   "gdm",   "sbd",   "gbd",   "slt",   "glt",   "sfc",
    "gfc",   "snc",   "gnc",   "sdc",   "gdc",   "sni",   "gni",   "stm",   "gtm",
    "sir",   "gir",   "str",   "gtr",   "sci",   "gci",   "sta",   "gta",   "stt",
    "gtt",   "gct",   "sbf",   "gbf",   "gce",   "gcs",   "gws",   "sai",   "gai"};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Passes each byte through unsigned char so tolower never receives a negative value.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Returns an empty view when position is at or past the end, so callers can skip past short
// replies.
std::string_view From(std::string_view text, size_t position) {
    return position < text.size() ? text.substr(position) : std::string_view{};
}

// The answer of a query: what follows the mnemonic and two more characters
// (the echo's line end); after a temperature warning the text after its
// prompt; otherwise the reply past its first two characters.
std::string QueryValue(std::string_view reply, std::string_view mnemonic) {
    // For example, with "gcs" at offset 0, the answer starts at offset 5.
    if (const size_t at = reply.find(mnemonic); at != std::string_view::npos) {
        return std::string(From(reply, at + mnemonic.size() + 2));
    }
    if (Contains(reply, "Warning")) {
        constexpr std::string_view PROMPT = "\r\n\r\n:";
        if (const size_t at = reply.find(PROMPT); at != std::string_view::npos) {
            return std::string(From(reply, at + PROMPT.size()));
        }
    }
    return std::string(From(reply, 2));
}

}  // namespace

// These three make the page read back every setting, even though only "lfu" and "lff" are not
// queries.
bool KovraTerminalCommand::ChangesEverything() const {
    return m_sMnemonic == "lfu" || m_sMnemonic == "lff" || m_sMnemonic == "gws";
}

bool KovraTerminalCommand::AffectsSpeed() const {
    static constexpr std::string_view SPEED[] = {"shm", "svm", "svw", "sli",
                                                 "sfr", "sft", "sdm", "str"};
    return std::find(std::begin(SPEED), std::end(SPEED), m_sMnemonic) != std::end(SPEED);
}

bool KovraTerminalCommand::AffectsExposure() const {
    static constexpr std::string_view EXPOSURE[] = {"shm", "svm", "svw", "sli",
                                                    "sfr", "sft", "sdm", "sst"};
    return std::find(std::begin(EXPOSURE), std::end(EXPOSURE), m_sMnemonic) != std::end(EXPOSURE);
}

KovraTerminalCommand KovraParseTerminalCommand(std::string_view typed, std::string_view reply) {
    KovraTerminalCommand command;
    const std::string line = Lower(typed);
    // rfind at position 0 tests whether the lowercased line starts with "h ".
    if (Contains(reply, "Error") || line.rfind("h ", 0) == 0) {
        return command;
    }
    // Set before the "rc" check so the flag survives a line that stops there.
    command.m_bRunSeen = Contains(line, "run");
    if (Contains(line, "rc")) {
        return command;
    }
    // Matching is by substring in table order: the first entry found anywhere in the line wins.
    for (std::string_view mnemonic : MNEMONICS) {
        if (!Contains(line, mnemonic)) {
            continue;
        }
        command.m_sMnemonic = std::string(mnemonic);
        if (command.IsSet()) {
            // The value starts after the mnemonic and its space; the tap
            // forms carry the tap number and a second space.
            command.m_sValue = std::string(From(typed, mnemonic.size() + 1));
        } else {
            command.m_sValue = QueryValue(reply, mnemonic);
        }
        break;
    }
    return command;
}

std::string KovraSpeedStatusText(std::string_view value) {
    // Trims leading spaces and trailing spaces and colons, so " 29.97 :" becomes "Speed: 29.97
    // fps".
    const size_t first = value.find_first_not_of(' ');
    std::string_view trimmed =
        first == std::string_view::npos ? std::string_view{} : value.substr(first);
    const size_t last = trimmed.find_last_not_of(" :");
    trimmed = last == std::string_view::npos ? std::string_view{} : trimmed.substr(0, last + 1);
    return "Speed: " + std::string(trimmed) + " fps";
}

std::string KovraExposureStatusText(std::string_view value) {
    // atof reads the leading number; text without one gives 0.00.
    const double exposure = std::atof(std::string(value).c_str());
    char text[64];
    std::snprintf(text, sizeof text, "Exposure: %5.2f uSec", exposure);
    return text;
}
