#pragma once
// The one writer every panel of the configurator writes through. A change of
// a camera setting reaches a running acquisition only if the channels stop
// while it is pushed, the buffer queues are set up again for the format it
// gives, and the channels that ran start again: each setter does all of that
// around one parameter (or one window pair).
//
// Result: the set's own code when the set failed, else the code of
// ApplyAndStartAll; 23 without a device set. "Kovra Frame Time" on a camera
// that reports no frame time and "Flat Field Correction" on one without
// flat-field correction are refused with 26 before anything stops.

#include <cstdint>
#include <functional>
#include <vector>

#include "KvApp.h"
#include "KvString.h"

class KvPersistentRepository;

class CameraLinkGigE {
public:
    explicit CameraLinkGigE(KvApp& app) : m_App(app) {}

    KvResult SetInt(const KvString& name, int64_t value);
    KvResult SetReal(const KvString& name, double value);
    KvResult SetBool(const KvString& name, bool value);
    // A base parameter of the camera interface by its identifier (pixel
    // type, taps).
    KvResult SetBaseInt(uint32_t id, int64_t value);
    // An operation of the camera that changes its settings as a whole
    // (loading a setting set), run with the channels stopped like a set.
    KvResult Run(const std::function<KvResult()>& operation);
    // A horizontal (or vertical) window: the mode, then in window mode the
    // frame size (base identifier 0 or 1, the width a multiple of 4) and
    // offset 0 (identifier 2 or 3), then the first and last position.
    KvResult SetHorizontalWindow(int64_t mode, int64_t start, int64_t width);
    KvResult SetVerticalWindow(int64_t mode, int64_t start, int64_t height);

    // The camera's push (UpdateToCamera), the grabber's commit of the new
    // format, the buffer queue of every channel set up again, and grabbing
    // and display back on the channels that ran. The code of UpdateToCamera;
    // 23 without a device set.
    KvResult ApplyAndStartAll(const std::vector<KvChannelState>& states);

private:
    using Setter = std::function<KvResult(KvPersistentRepository&)>;
    KvResult Write(const KvString& name, const Setter& set);

    KvApp& m_App;
};
