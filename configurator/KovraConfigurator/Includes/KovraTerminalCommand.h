#pragma once
// What a line typed in the terminal window means for the panels: which
// setting it set or asked for, and the value the panels take from it. The
// camera does not tell the host object what a typed command changed, so the
// configurator reads it from the line and the camera's reply.

#include <string>
#include <string_view>

struct KovraTerminalCommand {
    // The mnemonic that decides ("sst", "gst", "sao 0", "lfu" ...); empty
    // when the line sets or asks nothing a panel shows, when the reply
    // carries "Error", and for help lines ("h ...").
    std::string m_sMnemonic;
    // The value text: for a set command the typed text after the mnemonic,
    // for a query the camera's answer.
    std::string m_sValue;
    // The line contains "run": the pending run is over.
    bool m_bRunSeen = false;

    bool IsSet() const { return !m_sMnemonic.empty() && m_sMnemonic[0] == 's'; }
    // Loads a setting set or asks for all working settings: every panel
    // follows.
    bool ChangesEverything() const;
    // Whether the speed or the exposure shown in the status line may have
    // changed, so that a one-shot status refresh is due.
    bool AffectsSpeed() const;
    bool AffectsExposure() const;
};

KovraTerminalCommand KovraParseTerminalCommand(std::string_view line, std::string_view reply);

// The status texts of the replies to "gcs" and "gce": "Speed: %s fps" with
// the reply trimmed of spaces on the left and of spaces and colons on the
// right; "Exposure: %5.2f uSec" with the reply read as a real.
std::string KovraSpeedStatusText(std::string_view value);
std::string KovraExposureStatusText(std::string_view value);
