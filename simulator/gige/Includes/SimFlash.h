#pragma once
// What the simulated device keeps across a restart (its flash), and the file
// that keeps it across runs of the simulator: one "key value" line per
// field, written whole by every save, so a user can read what was saved.
// A file that does not hold a flash the device could have written is
// refused with the reason, never half taken.

#include <cstdint>
#include <string>

#include "SimCameraFeatures.h"

// It starts out as the device's options say: persistent IP and name from the
// identity, default configuration.
struct SimFlash {
    bool m_bPersistentIp = true;  // false: DHCP/BOOTP
    uint32_t m_nIp = 0;
    uint32_t m_nMask = 0;
    uint32_t m_nGateway = 0;
    std::string m_sUserName;
    SimCameraFeatures::Configuration m_Configuration;
};

// The flash's text, as the file holds it.
std::string SimFlashText(const SimFlash& flash);
// Reads the text back; false with the reason (the line that is wrong, or
// the value the camera refuses) otherwise, and `flash` unchanged.
bool SimParseFlashText(const std::string& text, SimFlash& flash, std::string& error);

// Reads the file. A file that does not exist leaves `flash` as it is (a
// device that never saved); false with the reason for one that cannot be
// read or parsed.
bool SimReadFlashFile(const std::string& path, SimFlash& flash, std::string& error);
// Replaces the file in one step (a new file renamed over the old), so a
// crash leaves the old flash or the new one, never a cut one.
bool SimWriteFlashFile(const std::string& path, const SimFlash& flash, std::string& error);
