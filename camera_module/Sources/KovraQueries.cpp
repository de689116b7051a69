// The queries, the read-back over the console, the update hooks and the
// console operations on the camera as a whole.

#include "KovraLog.h"
#include "KovraNumbers.h"
#include "KvDevice.h"
#include "KvThread.h"
#include "VarkelKovra.h"

using namespace KvCameraParam;

namespace {

// How long the host waits before reading a reply the camera takes time for.
constexpr uint32_t DEFECT_MAP_WAIT_MS = 500;
// ProcessGWS sleeps this long after reading the working-settings answer, before it parses that
// answer and sends the trigger-edge query.
constexpr uint32_t WORKING_SETTINGS_PAUSE_MS = 300;
// The delay handed to SendKovraCommand for the load and save commands of LoadFrom and SaveTo.
constexpr unsigned long SETTING_SET_WAIT_MS = 300;
constexpr uint32_t RESET_CONFIRM_WAIT_MS = 10;
// ResetCamera waits RESET_CONFIRM_WAIT_MS between the reset command and its "y" confirmation, then
// this much longer before reading the settings back.
constexpr uint32_t RESET_BOOT_WAIT_MS = 10000;

}  // namespace

// The name is stored only when the query succeeds; on failure the old name stays and the query's
// result is returned.
KvResult VarkelKovra::GetCameraName() {
    KvString reply;
    const KvResult result = Query("gmn\r", 0, nullptr, reply);
    if (result == KvCode::OK) {
        StoreCameraName(QueryValue(reply, "gmn"));
    }
    return result;
}

KvResult VarkelKovra::GetManufacturerData() {
    KvString reply;
    const KvResult result = Query("gmd\r", 0, nullptr, reply);
    // On a good reply the result comes from StoreManufacturerData rather than from the query.
    return result != KvCode::OK ? result : StoreManufacturerData(QueryValue(reply, "gmd"));
}

namespace {

// The qualified call runs KvParameterRepository's SetParameter and skips any override in the
// classes derived from it. The log prints the value as 0 because its format takes an integer, not
// text.
KvResult StoreText(VarkelKovra& camera, KovraRow row, const KvString& text) {
    const KvResult result =
        camera.KvParameterRepository::SetParameter(KvString(KovraName(row)), text);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 KovraName(row), int64_t{0}, result);
    }
    return result;
}

}  // namespace

KvResult VarkelKovra::GetSoftwareVersion() {
    KvString reply;
    const KvResult result = Query("gsv\r", 0, nullptr, reply);
    if (result != KvCode::OK) {
        return result;
    }
    // The member keeps the new text even when storing it into the parameter fails.
    m_SoftwareVersion = QueryValue(reply, "gsv");
    return StoreText(*this, KovraRow::SOFTWARE_VERSION, m_SoftwareVersion);
}

KvResult VarkelKovra::GetFirmwareVersion() {
    KvString reply;
    const KvResult result = Query("gfv\r", 0, nullptr, reply);
    if (result != KvCode::OK) {
        return result;
    }
    m_FirmwareVersion = QueryValue(reply, "gfv");
    return StoreText(*this, KovraRow::FIRMWARE_VERSION, m_FirmwareVersion);
}

KvResult VarkelKovra::GetDefectivePixelsMap() {
    KvString reply;
    // Only this query waits before reading its reply, giving the camera DEFECT_MAP_WAIT_MS to
    // produce the map.
    const KvResult result = Query("dpm\r", DEFECT_MAP_WAIT_MS, nullptr, reply);
    if (result != KvCode::OK) {
        return result;
    }
    m_DefectivePixelsMap = QueryValue(reply, "dpm");
    return StoreText(*this, KovraRow::DEFECTIVE_PIXELS_MAP, m_DefectivePixelsMap);
}

KvResult VarkelKovra::GetCurrTemperature() {
    KvString reply;
    const KvResult result = Query("gct\r", 0, &m_bShowTemperaturePoll, reply);
    return result != KvCode::OK ? result : StoreTemperature(reply);
}

KvResult VarkelKovra::GetCameraExposure() {
    KvString reply;
    const KvResult result = Query("gce\r", 0, &m_bShowCamExpPoll, reply);
    return result != KvCode::OK
               ? result
               : StoreStatusValue(KovraRow::CAMERA_EXPOSURE, QueryValue(reply, "gce"));
}

KvResult VarkelKovra::GetCameraSpeed() {
    KvString reply;
    const KvResult result = Query("gcs\r", 0, &m_bShowCamSpeedPoll, reply);
    return result != KvCode::OK
               ? result
               : StoreStatusValue(KovraRow::CAMERA_SPEED, QueryValue(reply, "gcs"));
}

// Only the first line of the value is read, and the row's declared type picks the parser. For
// example, "12.5" on a DOUBLE row is stored as 12.5 and logged as 12. Text that does not parse
// returns REFUSED and leaves the parameter untouched.
KvResult VarkelKovra::StoreStatusValue(KovraRow row, const KvString& valueText) {
    const char* field = KovraName(row);
    const KvString line = FirstLine(valueText);
    KvResult result = KvCode::OK;
    int64_t logged = 0;
    if (KovraDefinition(row).m_nType == KvParameterType::DOUBLE) {
        const auto value = KovraWholeReal(line.view());
        if (!value) {
            ReportUnread(field, line.view());
            return KvCode::REFUSED;
        }
        // A round trip through float keeps the stored value within float precision; 0.1 becomes
        // 0.100000001490116.
        const double narrowed = static_cast<float>(*value);
        result = KvCameraLink::SetParameter(KvString(field), narrowed);
        logged = static_cast<int64_t>(narrowed);
    } else {
        const auto value = KovraWholeInteger(line.view());
        if (!value) {
            ReportUnread(field, line.view());
            return KvCode::REFUSED;
        }
        result = KvCameraLink::SetParameter(KvString(field), *value);
        logged = *value;
    }
    // The unread report is cleared once the text has parsed, even if SetParameter then fails.
    ForgetUnread(field);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SET_PARAM_VALUE error, Name=%s, Val=%I64i, res=%i",
                 field, logged, result);
    }
    return result;
}

KvResult VarkelKovra::ProcessGWS() {
    // Flushing before each write makes the following read see only this command's answer. Console
    // failures are not checked, and the method always returns OK.
    FlushConsole();
    WriteConsole("gws\r");
    KvString answer;
    ReadConsole(answer);
    KvThread::Sleep(WORKING_SETTINGS_PAUSE_MS);
    ParseWorkingSettings(answer);

    FlushConsole();
    WriteConsole("gtr_e\r");
    KvString edge;
    ReadConsole(edge);
    ParseTriggerEdge(edge);

    // This must follow the parse, because SetInitialData reads the TRIGGER_TYPE shadow that the
    // "tr" line set.
    SetInitialData();
    return KvCode::OK;
}

KvResult VarkelKovra::SetInitialData() {
    if (SendKovraCommand("sem on\r") != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! Can not enalbe the echo mode");
    }
    DeriveImageFormat();
    // An externally triggered camera gets the direct trigger program, any
    // other the free-running one.
    const int64_t program = m_Descriptors[Index(KovraRow::TRIGGER_TYPE)].m_nShadow == 1 ? 3 : 0;
    SetOwnParameter(KovraRow::GPIO_PROGRAM, program);
    // The shadow is written by hand so that it matches the program SetGPIOData sends next.
    m_Descriptors[Index(KovraRow::GPIO_PROGRAM)].m_nShadow = program;
    return SetGPIOData(program);
}

KvResult VarkelKovra::UpdateKovraData() {
    // PushChanges receives two callbacks: one sends a console command with its delay, and the
    // other applies a GPIO program.
    return PushChanges([this](const char* command,
                              unsigned long delayMs) { return SendKovraCommand(command, delayMs); },
                       [this](int64_t program) { return SetGPIOData(program); });
}

KvResult VarkelKovra::LocalUpdate(bool) {
    return UpdateKovraData();
}

KvResult VarkelKovra::InternalUpdate(bool flag) {
    // The base update runs only when the local push succeeded; the first failure is returned.
    KvResult result = LocalUpdate(flag);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! LocalUpdate() failed");
        return result;
    }
    result = KvCameraLink::InternalUpdate(flag);
    if (result != KvCode::OK) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! KvCameraLink::InternalUpdate() failed");
    }
    return result;
}

void VarkelKovra::SynchronizeWithCamera() {
    KvDevice* device = GetDevice();
    // Without a connection there is nobody to ask: the object keeps the model
    // defaults (as with a camera that does not answer, only without waiting).
    if (!device || !device->IsConnected() || IsMulticastSlave()) {
        return;
    }
    // The serial port is configured and its answer queue cleared before the first query. The
    // results of the calls below are ignored.
    device->SetPortConfig(1, "8N1-9600");
    device->ResetAnswerQueue(1);
    GetCameraName();
    // ProcessGWS comes after GetCameraName because the parse derives the model traits from the
    // camera name.
    ProcessGWS();
    GetManufacturerData();
    GetSoftwareVersion();
    GetFirmwareVersion();
    UpdateKovraData();
}

KvResult VarkelKovra::LoadFrom(int source) {
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! LoadFrom: IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    static constexpr const char* COMMANDS[] = {"lff\r", "lfu 1\r", "lfu 2\r"};
    // Only 0, 1 and 2 select a command; any other value is refused before anything is sent.
    if (source < 0 || source > 2) {
        return KvCode::INVALID_ARGUMENT;
    }
    const KvResult result = SendKovraCommand(COMMANDS[source], SETTING_SET_WAIT_MS);
    // The settings are read back even when the load command failed, but the push runs only after a
    // successful load.
    ProcessGWS();
    return result != KvCode::OK ? result : UpdateKovraData();
}

KvResult VarkelKovra::SaveTo(int target) {
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! SaveTo: IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    static constexpr const char* COMMANDS[] = {"stf\r", "stu 1\r", "stu 2\r"};
    if (target < 0 || target > 2) {
        return KvCode::INVALID_ARGUMENT;
    }
    const KvResult result = SendKovraCommand(COMMANDS[target], SETTING_SET_WAIT_MS);
    // Unlike LoadFrom, nothing is read back here; a successful save is followed by a push.
    return result != KvCode::OK ? result : UpdateKovraData();
}

KvResult VarkelKovra::ResetCamera() {
    if (IsMulticastSlave()) {
        VL_ERROR(KOVRA_LOG, "KovraCIL: ERROR!!! ResetCamera: IsMulticastSlave!!!");
        return KvCode::MULTICAST_SLAVE;
    }
    // Neither send is checked, and the method reports OK once the settings have been read back,
    // about ten seconds later.
    SendKovraCommand("rc\r");
    KvThread::Sleep(RESET_CONFIRM_WAIT_MS);
    SendKovraCommand("y\r");
    KvThread::Sleep(RESET_BOOT_WAIT_MS);
    ProcessGWS();
    return KvCode::OK;
}
