/*
 * Turns the simulator's command line into KvSimOptions and describes its options in the usage
 * text. ParseKvSimOptions first handles the options that take no value. Every other option
 * consumes the following argument, which is validated by inline checks or the helper parsers. The
 * first bad argument stops parsing and leaves a message in error. Checks that depend on several
 * options run only after the loop, so the order of options on the command line does not matter for
 * them.
 */
#include "KvSimOptions.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Several ranges and defaults printed here repeat checks in ParseKvSimOptions, so changing a limit
// means changing it in both places.
const char* KvSimUsage() {
    return "Usage: kvsim --address 127.0.0.N [options]\n"
           "A simulated ZE Redeze (a GigE Vision device) with a Kovra camera on its\n"
           "serial console, on one loopback address.\n"
           "\n"
           "  --address A       IPv4 address to serve on (required; bound alone, never 0.0.0.0)\n"
           "  --port P          UDP control port (default 3956)\n"
           "  --xml plain|zip   packing of the GenICam file the first URL names (default plain)\n"
           "  --serial S        serial number (up to 15 characters)\n"
           "  --name N          user-defined name (up to 15 characters)\n"
           "  --device-version V  the firmware version it reports (default 1.0.0)\n"
           "  --model VKR-XX    model of the Kovra camera (default VKR-Q1)\n"
           "  --color           a colour camera (default monochrome)\n"
           "  --temperature DEG the camera's temperature at power-up (default 35)\n"
           "  --noise RATE      probability per byte the camera sends that a random byte\n"
           "                    follows it on the line (0..1, default 0)\n"
           "  --console-baud B  baud rate of the camera console's UART (default 9600)\n"
           "  --mac XX:XX:XX:XX:XX:XX   MAC address\n"
           "  --camera-id F,S   identification bytes of the attached camera (0..255 each)\n"
           "  --decoder NAME    a decoder capture module instead of the Kovra camera:\n"
           "                    tvp5145, tvp5145-i2c, saa7113, saa7115 or saa7115-bw\n"
           "  --channels N      data channels of an SAA711x module, one decoder each\n"
           "                    (1 to 4, default 2; frames go out on channel 0)\n"
           "  --gige            the plain GigE Vision camera (its own GenICam file, test-pattern\n"
           "                    frames on stream channel 0)\n"
           "  --sensor WxH      the plain camera's sensor size (default 1024x768; width a\n"
           "                    multiple of 16 up to 8192, height even up to 8192)\n"
           "  --genicam FILE    the plain camera serving this GenICam file (text, not zipped)\n"
           "                    instead of its own; every address the file names reads 0\n"
           "                    until written and keeps what is written\n"
           "  --extended-ids offered|on   a GigE Vision 2.0 device that offers extended\n"
           "                    ids: its stream uses them once the host sets the bit in\n"
           "                    the GVCP configuration (offered), or from power-up (on)\n"
           "  --first-block N   number the first frame N (1 to 2^63; block ids of 16 bits\n"
           "                    wrap past 65535, extended ones count on)\n"
           "  --chunks          the plain camera appends chunk data to every image: its\n"
           "                    frame counter (chunk id 0x4B560001) and timestamp\n"
           "                    (0x4B560002), 8 big-endian bytes each\n"
           "  --drop PERCENT    drop this share of stream packets (0 to 100; resends are kept)\n"
           "  --drop-resends PERCENT  drop this share of resent packets too (0 to 100), so\n"
           "                    that some frames stay incomplete\n"
           "  --link-rate MBPS  line rate of the stream in Mbit/s (default 1000; 0 = unlimited)\n"
           "  --flash FILE      keep the device's flash in FILE: the device comes up with what\n"
           "                    it holds (on --address all the same) and every save to flash\n"
           "                    rewrites it (created by the first save)\n"
           "  --fail-address A  answer reads and writes of the register at A (0x... or decimal,\n"
           "                    a multiple of 4) with an invalid-address status; repeatable\n"
           "  --help            this text\n"
           "\n"
           "Stops cleanly on SIGINT or SIGTERM.\n";
}

namespace {

// "WxH" within the sizes the plain camera's registers accept.
bool ParseSensorSize(const std::string& text, uint32_t& width, uint32_t& height) {
    // The width must be followed directly by a lowercase 'x', and the height must run to the end
    // of the text. Example: "1024x768" passes, while "1000x768" fails because 1000 is not a
    // multiple of 16.
    char* end = nullptr;
    const unsigned long w = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 'x') {
        return false;
    }
    const char* heightText = end + 1;
    const unsigned long h = std::strtoul(heightText, &end, 10);
    if (end == heightText || *end != '\0' || w < 16 || w % 16 ||
        w > SimCameraFeatures::MAX_SENSOR_WIDTH || h < 8 || h % 2 ||
        h > SimCameraFeatures::MAX_SENSOR_HEIGHT) {
        return false;
    }
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

// Base 0 accepts "0x10" as 16 and "010" as octal 8. The empty check is needed because an empty
// text leaves end on its terminating NUL, which the end test alone would accept.
bool ParseByte(const std::string& text, uint8_t& out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value > 255) {
        return false;
    }
    out = static_cast<uint8_t>(value);
    return true;
}

// The trailing %c makes sscanf return 7 when anything follows the sixth group, and that case is
// rejected. %2x also accepts one-digit groups such as "0:1:2:3:4:5".
bool ParseMac(const std::string& text, Gvcp::MacAddress& mac) {
    unsigned b[6];
    char tail;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4],
                    &b[5], &tail) != 6) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        mac[i] = static_cast<uint8_t>(b[i]);
    }
    return true;
}

// Reads the whole file in binary mode, then rejects it if it is empty, larger than the device
// limit (reported in whole megabytes via >>20), or a ZIP archive, recognised by the "PK"
// signature. A file that passes switches the simulator to the plain GigE Vision camera.
bool ReadGenICamFile(const std::string& path, KvSimOptions& options, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        error = "cannot read the GenICam file " + path;
        return false;
    }
    std::string xml = text.str();
    if (xml.empty() || xml.size() > SimGigEDevice::MAX_FOREIGN_XML_SIZE) {
        error = "the GenICam file " + path + " is empty or larger than " +
                std::to_string(SimGigEDevice::MAX_FOREIGN_XML_SIZE >> 20) + " MB";
        return false;
    }
    if (xml.starts_with("PK")) {
        error = "the GenICam file " + path + " is zipped: give the XML file it holds";
        return false;
    }
    options.m_Device.m_sGenICamXml = std::move(xml);
    options.m_Device.m_sGenICamFileName = path;
    options.m_bGigE = true;
    return true;
}

}  // namespace

// The index skips past each consumed value, and a later repeat of an option overwrites the earlier
// value. --help returns at once and skips every later check, so the caller has to look at m_bHelp
// before using the other fields.
bool ParseKvSimOptions(const std::vector<std::string>& args, KvSimOptions& options,
                       std::string& error) {
    SimDeviceIdentity& identity = options.m_Device.m_Identity;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.m_bHelp = true;
            return true;
        }
        if (arg == "--color") {
            options.m_Redeze.m_Camera.m_bColor = true;
            continue;
        }
        if (arg == "--gige") {
            options.m_bGigE = true;
            continue;
        }
        if (arg == "--chunks") {
            options.m_Device.m_bChunkData = true;
            continue;
        }
        // Any next argument is taken as the value, even one that starts with "--".
        if (i + 1 >= args.size()) {
            error = "missing value after " + arg;
            return false;
        }
        const std::string& value = args[++i];
        if (arg == "--address") {
            const auto ip = Gvcp::ParseIp(value);
            if (!ip || *ip == 0) {
                error = "not a usable IPv4 address: " + value;
                return false;
            }
            options.m_sAddress = value;
            identity.m_nIp = *ip;
        } else if (arg == "--port") {
            // Port 0 and anything past 65535 are refused, as are empty or partly numeric values.
            char* end = nullptr;
            const unsigned long port = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port == 0 || port > 65535) {
                error = "not a port number: " + value;
                return false;
            }
            options.m_nPort = static_cast<uint16_t>(port);
        } else if (arg == "--xml") {
            if (value != "plain" && value != "zip") {
                error = "--xml takes plain or zip";
                return false;
            }
            options.m_Device.m_eXml = value == "zip" ? SimXmlVariant::ZIP : SimXmlVariant::PLAIN;
        } else if (arg == "--sensor") {
            if (!ParseSensorSize(value, options.m_Device.m_nSensorWidth,
                                 options.m_Device.m_nSensorHeight)) {
                error =
                    "--sensor takes WIDTHxHEIGHT: a width from 16 to 8192 in steps of 16, "
                    "an even height from 8 to 8192";
                return false;
            }
        } else if (arg == "--genicam") {
            if (!ReadGenICamFile(value, options, error)) {
                return false;
            }
        } else if (arg == "--serial" || arg == "--name") {
            if (value.size() > 15) {
                error = arg + " takes at most 15 characters";
                return false;
            }
            (arg == "--serial" ? identity.m_sSerialNumber : identity.m_sUserName) = value;
        } else if (arg == "--device-version") {
            if (value.empty() || value.size() > 31) {
                error = "--device-version takes 1 to 31 characters";
                return false;
            }
            identity.m_sDeviceVersion = value;
        } else if (arg == "--model") {
            // The model's name is stored as the table spells it, not as it was typed.
            const KovraModelInfo* model = FindKovraModel(value);
            if (!model) {
                error = "unknown Kovra model " + value + " (VKR-Q1, VKR-T2, ...)";
                return false;
            }
            options.m_Redeze.m_sModel = std::string(model->m_sName);
        } else if (arg == "--temperature" || arg == "--noise") {
            // The comparisons sit inside a negation, so a NaN fails them and is rejected.
            // Temperatures run from -60 to 150, noise rates from 0 to 1.
            char* end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            const bool noise = arg == "--noise";
            if (value.empty() || *end != '\0' ||
                !(noise ? number >= 0 && number <= 1 : number >= -60 && number <= 150)) {
                error = noise ? "--noise takes a rate from 0 to 1"
                              : "--temperature takes degrees Celsius from -60 to 150";
                return false;
            }
            (noise ? options.m_Redeze.m_Camera.m_dNoiseRate
                   : options.m_Redeze.m_Camera.m_dStartTemperature) = number;
        } else if (arg == "--console-baud") {
            char* end = nullptr;
            const unsigned long baud = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || baud < 1200 || baud > 921600) {
                error = "--console-baud takes a rate from 1200 to 921600";
                return false;
            }
            options.m_Redeze.m_nConsoleBaud = static_cast<uint32_t>(baud);
        } else if (arg == "--drop" || arg == "--drop-resends") {
            char* end = nullptr;
            const double percent = std::strtod(value.c_str(), &end);
            // As with --noise, the negated comparison also rejects NaN.
            if (value.empty() || *end != '\0' || !(percent >= 0 && percent <= 100)) {
                error = arg + " takes a percentage from 0 to 100";
                return false;
            }
            (arg == "--drop" ? options.m_dDropPercent : options.m_dResendDropPercent) = percent;
        } else if (arg == "--extended-ids") {
            if (value != "offered" && value != "on") {
                error = "--extended-ids takes offered or on";
                return false;
            }
            // Both values make the device offer extended ids and report version 0x00020000, the
            // GigE Vision 2.0 the usage text names. Only "on" enables them from power-up.
            options.m_Device.m_bOfferExtendedIds = true;
            options.m_Device.m_bExtendedIdsFromStart = value == "on";
            options.m_Device.m_nGevVersion = 0x00020000;
        } else if (arg == "--first-block") {
            char* end = nullptr;
            const unsigned long long first = std::strtoull(value.c_str(), &end, 10);
            // strtoull accepts a minus sign and negates the result, so a leading '-' is refused
            // explicitly. The upper bound 2^63 is inclusive.
            if (value.empty() || value[0] == '-' || *end != '\0' || first == 0 ||
                first > (1ull << 63)) {
                error = "--first-block takes a frame number from 1 to 2^63";
                return false;
            }
            options.m_nFirstBlock = first;
        } else if (arg == "--link-rate") {
            char* end = nullptr;
            const unsigned long rate = std::strtoul(value.c_str(), &end, 10);
            // Zero is accepted; the usage text gives it as unlimited.
            if (value.empty() || *end != '\0' || rate > 1000000) {
                error = "--link-rate takes megabits per second from 0 to 1000000";
                return false;
            }
            options.m_nLinkMbps = static_cast<uint32_t>(rate);
        } else if (arg == "--flash") {
            // A file the device could not have written is refused here,
            // before the first save could replace it.
            SimFlash stored;
            // The file is read now, and SimReadFlashFile's own error message is passed on. An
            // empty value gets its own message instead.
            if (value.empty() || !SimReadFlashFile(value, stored, error)) {
                error = value.empty() ? "--flash takes a file" : error;
                return false;
            }
            options.m_Device.m_sFlashFile = value;
        } else if (arg == "--fail-address") {
            char* end = nullptr;
            const unsigned long long address = std::strtoull(value.c_str(), &end, 0);
            // Capping at 0xFFFFFFFC keeps the cast to 32 bits lossless. Each occurrence adds one
            // more fault address.
            if (value.empty() || *end != '\0' || address > 0xFFFFFFFC || address % 4 != 0) {
                error = "--fail-address takes a register address, a multiple of 4";
                return false;
            }
            options.m_Device.m_Faults.push_back({static_cast<uint32_t>(address)});
        } else if (arg == "--mac") {
            if (!ParseMac(value, identity.m_Mac)) {
                error = "not a MAC address: " + value;
                return false;
            }
        } else if (arg == "--decoder") {
            // An unknown name leaves the preset empty, and that empty result is the check.
            options.m_Redeze.m_Decoder = SimCaptureModulePreset(value);
            if (!options.m_Redeze.m_Decoder) {
                error = "--decoder takes tvp5145, tvp5145-i2c, saa7113, saa7115 or saa7115-bw";
                return false;
            }
        } else if (arg == "--channels") {
            // Exactly one digit from 1 to 4. It is applied to the decoder only after the loop, so
            // --channels may come before --decoder.
            if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
                error = "--channels takes 1 to 4";
                return false;
            }
            options.m_nChannels = static_cast<uint32_t>(value[0] - '0');
        } else if (arg == "--camera-id") {
            // The value is split at the first comma, so "3,1" gives 3 and 1. A second comma makes
            // the second part fail to parse.
            const size_t comma = value.find(',');
            if (comma == std::string::npos ||
                !ParseByte(value.substr(0, comma), options.m_Device.m_nCameraIdFirst) ||
                !ParseByte(value.substr(comma + 1), options.m_Device.m_nCameraIdSecond)) {
                error = "--camera-id takes two bytes, as 3,1";
                return false;
            }
            options.m_Redeze.m_bKeepCameraId = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // These checks run after the loop, so they hold whatever order the options came in.
    if (options.m_sAddress.empty()) {
        error = "--address is required";
        return false;
    }
    // --genicam also sets m_bGigE, so --chunks is accepted with it as well.
    if (options.m_Device.m_bChunkData && !options.m_bGigE) {
        error = "--chunks needs --gige";
        return false;
    }
    // A nonzero count needs a decoder preset whose chip is not TVP5145. The count is then copied
    // into that preset.
    if (options.m_nChannels != 0) {
        auto& decoder = options.m_Redeze.m_Decoder;
        if (!decoder || decoder->m_eChip == SimCaptureModuleOptions::Chip::TVP5145) {
            error = "--channels needs --decoder saa7113, saa7115 or saa7115-bw";
            return false;
        }
        decoder->m_nChannels = options.m_nChannels;
    }
    return true;
}
