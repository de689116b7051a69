/*
 * Copies single text settings of a KvConfig into caller-owned char buffers, and forwards a device
 * lookup by name for callers that pass plain C strings. Each copy wrapper hands one setting id to
 * CopyParameter, which reads the setting as a KvString, checks the buffer and copies it; a failed
 * read returns the error the config itself recorded.
 */
#include "KvConfigBackwardCompatibility.h"

#include "KvConfig.h"

namespace {

constexpr const char* SOURCE = "KvConfigBackwardCompatibility";

// The line recorded with a short buffer is the helper's own, so a record
// tells which setting did not fit.
KvResult CopyParameter(KvConfig& config, uint32_t id, char* buffer, size_t length, int line) {
    KvString text;
    if (config.GetParameter(id, text) != KvCode::OK) {
        return config.GetErrorInfo();
    }
    // The terminating zero needs one byte beyond the text, so a 5-character value needs length 6
    // and length 5 already fails; a null buffer fails the same way whatever length says.
    if (buffer == nullptr || length <= text.GetLength()) {
        return config.SetErrorInfo("Buffer size is too small", KvCode::BUFFER_TOO_SMALL, SOURCE,
                                   line);
    }
    KvStrcpy(buffer, length, text.view());
    return KvCode::OK;
}

}  // namespace

KvResult CopyConfigIPAddress(KvConfig& config, char* buffer, size_t length) {
    return CopyParameter(config, KvConfigParam::IP_ADDRESS, buffer, length, 145);
}

KvResult CopyConfigMACAddress(KvConfig& config, char* buffer, size_t length) {
    return CopyParameter(config, KvConfigParam::MAC_ADDRESS, buffer, length, 146);
}

KvResult CopyConfigDeviceName(KvConfig& config, char* buffer, size_t length) {
    return CopyParameter(config, KvConfigParam::DEVICE_NAME, buffer, length, 147);
}

KvResult CopyConfigCameraType(KvConfig& config, char* buffer, size_t length) {
    return CopyParameter(config, KvConfigParam::CAMERA_TYPE, buffer, length, 148);
}

// The C string is wrapped into a KvString and the config's own result is passed back unchanged.
KvResult FindDeviceByName(KvConfig& config, const char* name) {
    return config.FindDeviceByName(KvString(name));
}
