/*
 * Decides whether a driver's answer to a control code means the control failed. It judges some
 * codes by the answer alone and acquisition by the answer together with the value sent.
 */
#include "IpCaptureDriver.h"

bool IpControlFailed(int32_t code, int32_t value, int32_t answer) {
    if (answer == IpControl::UNKNOWN) {
        return true;
    }
    switch (code & IpControl::CODE_MASK) {
        case IpControl::CAPTURE_RECT:
        case IpControl::BINNING:
        case IpControl::FULL_FRAME_RECT:
        case IpControl::BINNING_LIMITS:
        case IpControl::PIXEL_ASPECT:
            return answer == IP_CONTROL_REFUSED;
        case IpControl::ACQUISITION:
            // Apart from UNKNOWN, only a single grab answered with GRAB_FAILED counts as a failed
            // acquisition.
            return value == IpAcquisition::SINGLE_GRAB && answer == IpAcquisition::GRAB_FAILED;
        case IpControl::CAMERA_DIALOG:
            // 0 accepted, 1 cancelled; anything else is why it did not show.
            return answer != 0 && answer != 1;
        default:
            return false;
    }
}
