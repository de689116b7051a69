// AcqControl: the host's settings and queries by code, the capture window,
// live and single grabbing, and the capability record.
#include <algorithm>
#include <cstring>

#include "CaptaluvoDriver.h"
#include "KvCameraInterface.h"
#include "KvImageBuffer.h"

namespace {

// Rounds up for positive values; for example, 10 and 4 give (10 + 3) / 4 = 3.
int32_t CeilDiv(int32_t value, int32_t divisor) {
    return (value + divisor - 1) / divisor;
}

KvString Status(KvResult code) {
    return KvString(TessaryStatusMessage(code));
}

}  // namespace

// The code carries a query bit and an operation part. Only INI_PATH and HOST_WINDOW are served
// while the driver is closed; every other operation returns UNKNOWN until Open has succeeded.
int32_t CaptaluvoDriver::Control(int32_t code, int32_t value, void* pointer) {
    const bool query = (code & IpControl::QUERY) != 0;
    const int32_t operation = code & IpControl::CODE_MASK;
    if (operation == IpControl::INI_PATH) {
        if (pointer) {
            m_sIniPath = static_cast<const char*>(pointer);
        }
        return 0;
    }
    if (operation == IpControl::HOST_WINDOW) {
        // The handle whole: cut to 16 bits it would name no window here.
        m_pHostWindow = pointer ? pointer : reinterpret_cast<void*>(static_cast<intptr_t>(value));
        return 0;
    }
    if (!m_bOpen) {
        return IpControl::UNKNOWN;
    }
    switch (operation) {
        case IpControl::CAPTURE_WIDTH:
            // The reported width is the stored capture width divided by the binning, rounded down;
            // for example, 1280 with binning 2 gives 640.
            return m_nCaptureWidth / m_nHorizontalBinning;
        case IpControl::CAPTURE_HEIGHT:
            return m_nCaptureHeight / m_nVerticalBinning;
        case 2:
            return 1;
        case 3:
        case 22:
        case 36:
        case 42:
        case 53:
        case 1000:
        case 1001:
            return 0;
        case IpControl::DRIVER_NAME:
            // The name is copied only on a set that supplies a buffer; its length is returned in
            // both cases.
            if (!query && pointer) {
                std::strncpy(static_cast<char*>(pointer), CAPTALUVO_NAME, IP_DRIVER_NAME_SIZE - 1);
            }
            return static_cast<int32_t>(std::strlen(CAPTALUVO_NAME));
        case 7:
        case 51:
            return 3;
        case IpControl::EIGHT_BIT:
            // Only the low 16 bits are compared and stored; for example, 0x10001 is stored as 1.
            if (!query && (value & 0xFFFF) != m_nEightBitSetting) {
                m_nEightBitSetting = value & 0xFFFF;
                m_nEightBitMode = m_nEightBitSetting;
                m_bReconfigure = true;
                // The delivered depth follows at once, so that images and lines
                // made from now on agree on it.
                SetupConverter();
            }
            return m_nEightBitSetting;
        case IpControl::BIT_DEPTH:
            return m_nBitDepth;
        case IpControl::CAMERA_DIALOG:
            return CameraDialog(pointer);
        case IpControl::CAPABILITIES:
            if (pointer) {
                FillCapabilities(*static_cast<IpCapabilityRecord*>(pointer));
            }
            return 0;
        case 37:
            return 4095;
        case IpControl::CAPTURE_RECT:
            if (!pointer) {
                return IP_CONTROL_REFUSED;
            }
            if (query) {
                *static_cast<IpRect*>(pointer) = m_CaptureRect;
                return 0;
            }
            return SetCaptureRect(*static_cast<const IpRect*>(pointer));
        case IpControl::EXPOSURE_MS:
            // The value is multiplied by 1000, so 20 becomes 20000. A query changes nothing and
            // returns 0.
            if (!query) {
                m_pCamera->SetParameter(KvCameraParam::EXPOSURE_TIME, int64_t{value} * 1000);
            }
            return 0;
        case IpControl::ACQUISITION:
            return ControlAcquisition(value);
        case IpControl::BINNING:
            return Binning(query, static_cast<int16_t*>(pointer));
        case IpControl::INI_SETTINGS:
            if (pointer) {
                m_sIniPath = static_cast<const char*>(pointer);
            }
            // A value of 1 reads the settings and 0 writes them; any other value only updates the
            // path.
            if (value == 1) {
                ReadSettings();
            } else if (value == 0) {
                WriteSettings();
            }
            return 0;
        case IpControl::FULL_FRAME_RECT:
            if (!pointer) {
                return IP_CONTROL_REFUSED;
            }
            *static_cast<IpRect*>(pointer) = m_FullFrame;
            return 0;
        case IpControl::BINNING_LIMITS: {
            const KvCameraLimits* limits = m_pCamera->GetLimits();
            if (!pointer || !limits) {
                return IP_CONTROL_REFUSED;
            }
            auto* fields = static_cast<int16_t*>(pointer);
            // Filled in this order: vertical minimum, vertical maximum, horizontal minimum,
            // horizontal maximum.
            fields[0] = static_cast<int16_t>(limits->m_nMinVerticalBinning);
            fields[1] = static_cast<int16_t>(limits->m_nMaxVerticalBinning);
            fields[2] = static_cast<int16_t>(limits->m_nMinHorizontalBinning);
            fields[3] = static_cast<int16_t>(limits->m_nMaxHorizontalBinning);
            return 0;
        }
        case IpControl::PIXEL_ASPECT:
            if (!pointer) {
                return IP_CONTROL_REFUSED;
            }
            static_cast<int32_t*>(pointer)[0] = 1;
            static_cast<int32_t*>(pointer)[1] = 1;
            return 0;
        default:
            return IpControl::UNKNOWN;
    }
}

// fields[0] holds the vertical binning and fields[1] the horizontal, both for a query and for a
// set. A set only records the values and raises m_bReconfigure; the camera and buffer receive them
// in the next SetCaptureRect.
int32_t CaptaluvoDriver::Binning(bool query, int16_t* fields) {
    if (!fields) {
        return IP_CONTROL_REFUSED;
    }
    if (query) {
        fields[0] = static_cast<int16_t>(m_nVerticalBinning);
        fields[1] = static_cast<int16_t>(m_nHorizontalBinning);
        return 0;
    }
    // Sizes are divided by the binning.
    if (fields[0] < 1 || fields[1] < 1) {
        return IP_CONTROL_REFUSED;
    }
    // Writing the same values again does not raise m_bReconfigure.
    if (fields[0] != m_nVerticalBinning || fields[1] != m_nHorizontalBinning) {
        m_nVerticalBinning = static_cast<uint16_t>(fields[0]);
        m_nHorizontalBinning = static_cast<uint16_t>(fields[1]);
        m_bReconfigure = true;
    }
    return 0;
}

// Only an OK from the dialog leads to updating the camera, the pixel type, the buffer and the
// converter; the dialog's result code is returned either way.
int32_t CaptaluvoDriver::CameraDialog(void* parent) {
    const KvResult result = m_pCamera->ShowDialog(parent);
    if (result == KvCode::OK) {
        m_pCamera->UpdateToCamera(false);
        m_pCamera->GetParameter(KvCameraParam::PIXEL_TYPE, m_nCameraPixelType);
        // The buffer follows the camera's format too, or its next frames
        // would not fit it.
        ReleaseHeld();
        // Whether the camera was grabbing is recorded before StopLive, so live grabbing can resume
        // afterwards.
        const bool live = m_pCamera->IsGrabbing(m_Channel.GetId());
        StopLive();
        m_pBuffer->SetCapacity(
            static_cast<uint32_t>(Control(IpControl::CAPTURE_WIDTH, 0, nullptr)),
            static_cast<uint32_t>(Control(IpControl::CAPTURE_HEIGHT, 0, nullptr)),
            static_cast<uint64_t>(m_nCameraPixelType));
        SetupConverter();
        if (live) {
            StartLive();
        }
    }
    return static_cast<int32_t>(result);
}

int32_t CaptaluvoDriver::SetCaptureRect(const IpRect& rect) {
    // The rectangle is stored first and stays stored even if it is refused below.
    m_CaptureRect = rect;
    // Right and bottom are exclusive: left 0 and right 640 give a width of 640.
    const int32_t width = rect.m_nRight - rect.m_nLeft;
    const int32_t height = rect.m_nBottom - rect.m_nTop;
    int64_t left = 0, top = 0;
    m_pCamera->GetParameter(KvCameraParam::OFFSET_X, left);
    m_pCamera->GetParameter(KvCameraParam::OFFSET_Y, top);
    if (width != m_nCaptureWidth || height != m_nCaptureHeight || left != rect.m_nLeft ||
        top != rect.m_nTop) {
        m_bReconfigure = true;
    }
    // Binning is written before size and offset, and the writes go in this order; the first one
    // the camera refuses stops the rest and shows the camera's info string.
    const std::pair<uint32_t, int64_t> writes[] = {
        {KvCameraParam::BINNING_X, m_nHorizontalBinning},
        {KvCameraParam::BINNING_Y, m_nVerticalBinning},
        {KvCameraParam::WIDTH, width},
        {KvCameraParam::HEIGHT, height},
        {KvCameraParam::OFFSET_X, rect.m_nLeft},
        {KvCameraParam::OFFSET_Y, rect.m_nTop},
    };
    for (const auto& [id, value] : writes) {
        if (m_pCamera->SetParameter(id, value) != KvCode::OK) {
            Message(m_pCamera->GetInfoString().view());
            return IP_CONTROL_REFUSED;
        }
    }
    m_nCaptureWidth = static_cast<uint16_t>(width);
    m_nCaptureHeight = static_cast<uint16_t>(height);

    // The binned sides are rounded up. For example, width 100 with binning 3 gives 34, and 34 % 4
    // = 2, so the rectangle is refused.
    const int32_t binnedWidth = CeilDiv(width, m_nHorizontalBinning);
    const int32_t binnedHeight = CeilDiv(height, m_nVerticalBinning);
    bool refused = false;
    if (binnedWidth % 4 != 0) {
        Message("Capture rect width (after binning) must be a multiple of 4!");
        refused = true;
    }
    if (binnedHeight % 4 != 0) {
        Message("Capture rect height (after binning) must be a multiple of 4!");
        refused = true;
    }
    // The area is checked only when both sides passed; for example, 36 × 36 = 1296 leaves 16 after
    // dividing by 32, so it is refused.
    if (!refused && (binnedWidth * binnedHeight) % 32 != 0) {
        Message("Capture rect area (width * height, after binning) must be a multiple of 32!");
        refused = true;
    }
    if (refused) {
        return IP_CONTROL_REFUSED;
    }
    // When the size and offset match what was already set, the camera and buffer are left alone.
    if (!m_bReconfigure) {
        return 0;
    }
    const bool live = m_pCamera->IsGrabbing(m_Channel.GetId());
    StopLive();
    // The held buffer is released before the buffer is resized.
    ReleaseHeld();
    m_pCamera->GetParameter(KvCameraParam::PIXEL_TYPE, m_nCameraPixelType);
    if (m_pBuffer->SetCapacity(static_cast<uint32_t>(binnedWidth),
                               static_cast<uint32_t>(binnedHeight),
                               static_cast<uint64_t>(m_nCameraPixelType)) != KvCode::OK) {
        Message("Could not set-up buffer correctly");
        return IP_CONTROL_REFUSED;
    }
    if (m_pCamera->UpdateToCamera(false) != KvCode::OK) {
        Message("Could not update camera successfully, please reconfigure camera");
        return IP_CONTROL_REFUSED;
    }
    m_bReconfigure = false;
    SetupConverter();
    if (live) {
        StartLive();
    }
    return 0;
}

void CaptaluvoDriver::StopLive() {
    // Does nothing when there is no camera or it is not grabbing.
    if (m_pCamera && m_pCamera->IsGrabbing(m_Channel.GetId())) {
        m_pCamera->StopGrabbing(m_Channel.GetId());
    }
}

KvResult CaptaluvoDriver::StartLive() {
    const KvResult result = m_pCamera->StartGrabbing(m_Channel.GetId(), m_pBuffer.get(), 0);
    if (result == KvCode::OK) {
        // Each successful start counts as one grabbed frame.
        ++m_nGrabbedFrames;
    }
    return result;
}

int32_t CaptaluvoDriver::ControlAcquisition(int32_t value) {
    switch (value) {
        case IpAcquisition::STOP_LIVE:
            StopLive();
            return IpAcquisition::LIVE_CHANGED;
        case IpAcquisition::START_LIVE:
            // If the camera is already grabbing, nothing is done, but LIVE_CHANGED is still
            // returned.
            if (!m_pCamera->IsGrabbing(m_Channel.GetId())) {
                StartLive();
                ReleaseHeld();
            }
            return IpAcquisition::LIVE_CHANGED;
        case IpAcquisition::SINGLE_GRAB: {
            // The held buffer is released and live grabbing stopped before the single Grab fills
            // the buffer.
            ReleaseHeld();
            StopLive();
            const KvResult result = m_pCamera->Grab(m_Channel.GetId(), m_pBuffer.get(), 0);
            if (result != KvCode::OK) {
                Message("Could not grab image, because " + Status(result) + ".");
                return IpAcquisition::GRAB_FAILED;
            }
            ++m_nGrabbedFrames;
            return IpAcquisition::GRABBED;
        }
        default:
            return IpControl::UNKNOWN;
    }
}

void CaptaluvoDriver::FillCapabilities(IpCapabilityRecord& record) const {
    const int32_t version = record.Version();
    record.Set(28, 8);
    record.Set(84, 1);
    // An entry is set only when the record's version is greater than the first number of its pair;
    // for example, version 50 sets offset 192 and no other, because 50 is not greater than 50.
    const std::pair<int32_t, size_t> versioned[] = {{48, 192}, {50, 200}, {52, 208}, {55, 220}};
    for (const auto& [above, offset] : versioned) {
        if (version > above) {
            record.Set(offset, 1);
        }
    }
    if (version > 66) {
        record.Set(264, 16);
    }
}
