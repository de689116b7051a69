#pragma once
// What the camera tells about itself, cut into the pieces the information
// dialog shows: the assembly of the manufacturer data with its three fixed
// fields, the firmware version, the software and boot-loader versions with
// their customer parts, and the model name.

#include <string>
#include <string_view>

class VarkelKovra;

struct KovraCameraInfo {
    // The 19 characters from "ASSY", then the fixed fields after the next
    // three colons: revision (6), serial number (6), date of manufacture (8).
    std::string m_sAssembly;
    std::string m_sRevision;
    std::string m_sSerialNumber;
    std::string m_sDate;
    // From the last "v" of the firmware text; "CUST ..." is its customer part.
    std::string m_sFirmwareVersion;
    std::string m_sFirmwareCustomer;
    // Between "SW" and "BL" of the software text; from "BL" the boot loader.
    std::string m_sSoftwareVersion;
    std::string m_sBootLoaderVersion;
    std::string m_sSoftwareCustomer;
    std::string m_sModelName;
};

// Every piece is trimmed of spaces and line ends; a piece whose marker is
// missing stays empty.
KovraCameraInfo KovraParseCameraInfo(std::string_view manufacturerData,
                                     std::string_view firmwareVersion,
                                     std::string_view softwareVersion, std::string_view modelName);
// Asks the camera for the three texts (each a query of its own) and parses them.
KovraCameraInfo KovraReadCameraInfo(VarkelKovra& camera);
