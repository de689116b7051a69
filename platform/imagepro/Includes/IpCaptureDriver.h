#pragma once
// The calling contract between the imaging host and a capture driver: the
// functions a driver exports (found by name with dlsym once the host has
// loaded the driver with dlopen), the records they exchange and the codes the
// host gives them. Everything runs on the host's one thread.
//
// Results are 32-bit integers. For most entries 0 is success; AcqControl
// answers a value whose meaning depends on its code (IpControlFailed tells a
// failure); the entries that give an image answer its handle, negative when
// none was made.

#include <cstddef>
#include <cstdint>

struct IpSurface;

// A rectangle in pixels; right and bottom are inclusive where a region of an
// image is meant (time lapse), exclusive where a capture window is set.
struct IpRect {
    int32_t m_nLeft = 0;
    int32_t m_nTop = 0;
    int32_t m_nRight = 0;
    int32_t m_nBottom = 0;
};

// AcqControl: the code's bit QUERY asks instead of sets; the low 15 bits
// select the operation. Unknown codes answer -1.
namespace IpControl {
inline constexpr int32_t QUERY = 0x8000;
inline constexpr int32_t CODE_MASK = 0x7FFF;
inline constexpr int32_t UNKNOWN = -1;

inline constexpr int32_t CAPTURE_WIDTH = 0;     // width of delivered images
inline constexpr int32_t CAPTURE_HEIGHT = 1;    // height of delivered images
inline constexpr int32_t DRIVER_NAME = 5;       // pointer: char[IP_DRIVER_NAME_SIZE]
inline constexpr int32_t EIGHT_BIT = 13;        // value: 1 deliver 8 bits, 0 the camera's depth
inline constexpr int32_t BIT_DEPTH = 14;        // bits of one delivered pixel
inline constexpr int32_t CAMERA_DIALOG = 21;    // pointer: the parent window
inline constexpr int32_t CAPABILITIES = 25;     // pointer: IpCapabilityRecord
inline constexpr int32_t HOST_WINDOW = 33;      // pointer (or value): the host's main window
inline constexpr int32_t CAPTURE_RECT = 48;     // pointer: IpRect (right, bottom exclusive)
inline constexpr int32_t EXPOSURE_MS = 49;      // value: milliseconds
inline constexpr int32_t ACQUISITION = 50;      // value: IpAcquisition
inline constexpr int32_t BINNING = 52;          // pointer: int16_t[2] vertical, horizontal
inline constexpr int32_t INI_SETTINGS = 54;     // pointer: ini path; value 1 read, 0 write
inline constexpr int32_t FULL_FRAME_RECT = 55;  // pointer: IpRect
inline constexpr int32_t BINNING_LIMITS = 66;   // pointer: int16_t[4]
inline constexpr int32_t PIXEL_ASPECT = 67;     // pointer: int32_t[2]
inline constexpr int32_t INI_PATH = 69;         // pointer: ini path
}  // namespace IpControl

namespace IpAcquisition {
inline constexpr int32_t STOP_LIVE = 0;
inline constexpr int32_t START_LIVE = 1;
inline constexpr int32_t SINGLE_GRAB = 2;
// What the driver answers.
inline constexpr int32_t LIVE_CHANGED = 2;
inline constexpr int32_t GRABBED = 3;
inline constexpr int32_t GRAB_FAILED = 1;
}  // namespace IpAcquisition

// The answer of the controls that take a record through their pointer when
// the record is refused (a null pointer, a rectangle the camera cannot take).
inline constexpr int32_t IP_CONTROL_REFUSED = 6;

inline constexpr size_t IP_DRIVER_NAME_SIZE = 80;

// The host's capability record: 32-bit fields at byte offsets the host
// numbers; the first holds the record's version, which tells how far the
// record reaches.
struct IpCapabilityRecord {
    static constexpr size_t SIZE = 272;
    int32_t m_nFields[SIZE / 4] = {};

    int32_t Version() const { return m_nFields[0]; }
    int32_t At(size_t byteOffset) const { return m_nFields[byteOffset / 4]; }
    void Set(size_t byteOffset, int32_t value) { m_nFields[byteOffset / 4] = value; }
};

// Progress of a long operation (AcqAdd). Return 1 to cancel where the
// operation offers it, 0 to go on.
namespace IpProgress {
inline constexpr int32_t DONE = 1;
inline constexpr int32_t TOTAL = 2;
inline constexpr int32_t STEP = 4;
}  // namespace IpProgress
using IpProgressProc = int32_t (*)(int32_t code, int32_t value);

// Told each frame of a time lapse: its number, then 0 before it is saved and
// 1 once it is; user is the value given to AcqTimeLapse.
namespace IpTimeLapseFlag {
inline constexpr int32_t TAKING = 0;
inline constexpr int32_t SAVED = 1;
}  // namespace IpTimeLapseFlag
using IpTimeLapseProc = int32_t (*)(int32_t frame, int32_t flag, intptr_t user);

// What AcqTimeLapse answers.
namespace IpTimeLapseStatus {
inline constexpr int32_t FINISHED = 0;
inline constexpr int32_t NOT_OPEN = 1;
inline constexpr int32_t SAVE_FAILED = 3;
inline constexpr int32_t NO_TIMER = 4;
inline constexpr int32_t BAD_ARGUMENT = 6;
inline constexpr int32_t KILLED = 7;
}  // namespace IpTimeLapseStatus

// What the unavailable entries answer.
inline constexpr int32_t IP_NOT_AVAILABLE = 5;

// The dialog resource of a driver's configuration dialog.
inline constexpr int32_t IP_CONFIG_DIALOG_RESOURCE = 100;

// The exports, as the host calls them.
extern "C" {
using IpAcqOpenFn = int32_t (*)();
using IpAcqCloseFn = int32_t (*)();
using IpAcqControlFn = int32_t (*)(int32_t code, int32_t value, void* pointer);
using IpAcqConfigDlgProcFn = intptr_t (*)(void* window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam);
using IpAcqSnapFn = int32_t (*)();
using IpAcqGetLineFn = int32_t (*)(int32_t x, int32_t line, int32_t width, void* destination);
using IpAcqGetImageFn = int32_t (*)(int32_t image);
using IpAcqAddFn = int32_t (*)(int32_t count, int32_t divisor, IpProgressProc progress);
using IpAcqClearScreenFn = int32_t (*)();
using IpAcqTimeLapseFn = int32_t (*)(const char* path, int32_t count, int32_t firstNumber,
                                     int32_t intervalSeconds, const IpRect* region,
                                     IpTimeLapseProc callback, intptr_t user);
using IpAcqTimerCallBackFn = void (*)(void* window, uint32_t message, uintptr_t id, uint32_t time);
using IpAcqTimeLapseKillFn = int32_t (*)();
using IpAcqSoftPassThruOpenFn = int32_t (*)(int32_t x, int32_t y, int32_t* width, int32_t* height);
using IpAcqSoftPassThruFn = int32_t (*)(IpSurface* surface);
using IpAcqSoftPassThruCloseFn = int32_t (*)();
using IpAcqErrorMsgFn = int32_t (*)(char* buffer);
using IpAcqHardPassThruOpenFn = int32_t (*)(void* window);
using IpAcqSetPaletteFn = int32_t (*)(const void* palette);
using IpAcqStartFn = int32_t (*)();
using IpAcqFreezeFn = int32_t (*)();
using IpAcqPutLineFn = int32_t (*)(int32_t x, int32_t line, int32_t width, const void* source);
using IpAcqHardPassThruCloseFn = int32_t (*)();
using IpAcqHardPassThruSetWindowFn = int32_t (*)(void* window, const IpRect* rect);
using IpAcqHardPassThruPaintFn = int32_t (*)(IpSurface* surface);
}

// Whether an AcqControl answer means the operation failed, as the host reads
// it: -1 for every code; a refused record for the codes that take one; a
// failed grab for the acquisition control; a dialog that could not be shown.
bool IpControlFailed(int32_t code, int32_t value, int32_t answer);
