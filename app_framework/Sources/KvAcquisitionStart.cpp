// The acquisition page starts and stops: the modes, the display window and
// the channel shown in it, and what a failed start leaves behind.
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "GrabbingThread.h"
#include "KvAcquisitionPage.h"
#include "KvApp.h"
#include "KvDevice.h"
#include "KvDisplayEx.h"
#include "KvGrabber.h"
#include "KvImageBuffer.h"

namespace {

// The device's name (device string parameter 16), the display window's title.
KvString DeviceName(const DeviceSet& set) {
    // With no device the name stays empty, so the display window is created with an empty title.
    KvString name;
    if (const KvDevice* device = set.GetDevice()) {
        device->GetParameter(KvDeviceParam::DEVICE_NAME, name);
    }
    return name;
}

}  // namespace

// Validates the frame count, checks queue memory, prepares the channel's buffer and the pane
// layout, then hands off to the mode's routine. Cleanup and the error message for any failure
// happen here, so the helpers only return a result and fill error.
void KvAcquisitionPage::Start() {
    DeviceSet* set = App().GetDeviceSet();
    if (!set) {
        return;
    }
    bool number = false;
    // toUInt sets number false on empty or non-numeric text. For example, " 12 " trims to 12 and
    // passes only if it lies within MIN_FRAMES..MAX_FRAMES.
    const uint32_t frames = m_pFrames->text().trimmed().toUInt(&number);
    if (!number || frames < MIN_FRAMES || frames > MAX_FRAMES) {
        return;  // the dialog data refused: nothing starts
    }
    // m_nFrames is stored only after validation; StartSingle and StartMultiple read it as the
    // number of grabs or the trigger count.
    m_nFrames = frames;
    // A nonzero result means the user answered No to the memory warning; nothing has been changed
    // yet, so returning leaves the page as it was.
    if (App().CheckQueueMemory() != 0) {
        return;
    }
    const uint32_t channel = App().GetCurrentChannel();
    // GetImageBuffer creates the channel's queue on first use, so the lookup itself never yields
    // null here.
    KvImageBuffer& buffer = *App().GetImageBuffer(channel);
    KvDisplayEx& display = *App().GetDisplay();
    const bool displayEnabled = App().Settings().m_bDisplayEnabled;
    m_sDeviceName = DeviceName(*set);
    // The reset comes before any mode routine runs, so whatever they grab goes into a freshly
    // reset buffer.
    buffer.Reset();
    const uint32_t flags = App().GetDisplayFlags();
    // The pane grid is derived from the channel count and stored for OpenDisplayWindow, which
    // creates the window with m_nColumns by m_nRows panes.
    m_nColumns = KvDisplayEx::GetColumnCount(set->GetChannelCount());
    m_nRows = KvDisplayEx::GetRowCount(set->GetChannelCount());
    // The adapter is selected before any OpenDisplayWindow call below, which reads the system
    // display's size to fit the window.
    display.SetCurrentSystemDisplay(App().Settings().m_nDisplayAdapterIndex);
    // Recorded so that only a window this call opened is brought to the front afterwards.
    const bool windowWasOpen = display.IsDisplayWindowOpen();

    KvErrorInfo error;
    KvResult result = KvCode::OK;
    switch (CurrentMode()) {
        case GRAB_SINGLE:
        case PLAYBACK_SINGLE:
            result = StartSingle(channel, buffer, flags, error);
            break;
        case GRAB_CONTINUOUS:
        case PLAYBACK_CONTINUOUS:
            result = StartContinuous(channel, buffer, flags, error);
            break;
        // Recording has no helper: m_bRunning is set here on success, and the set's error info is
        // fetched here on failure.
        case RECORDING:
            result = set->StartRecording(channel);
            if (result == KvCode::OK) {
                m_bRunning = true;
            } else {
                set->Object().GetErrorInfo(&error);
            }
            break;
        case GRAB_MULTIPLE:
            result = StartMultiple(channel, buffer, flags, error);
            break;
    }
    // A window that was already open keeps its place; one that appeared during this start is
    // raised only while display is enabled.
    if (!windowWasOpen && display.IsDisplayWindowOpen() && displayEnabled) {
        display.BringToFront();
    }
    // Every failure is cleaned up. A timeout is silent; any other code shows the helper's message,
    // or the status text for the code when that message is empty.
    if (result != KvCode::OK) {
        CleanUpFailedStart(channel);
        if (result != KvCode::TIMEOUT) {
            App().Message(error.m_sMessage.IsEmpty() ? KvString(TessaryStatusMessage(result))
                                                     : error.m_sMessage,
                          KvMB::OK | KvMB::ICONERROR);
        }
        // Whatever the failure, nothing runs any more.
        m_bRunning = false;
    }
    // Reached on success and failure alike, so the buttons always match the final m_bRunning.
    UpdateControls();
}

// Grabs m_nFrames images one after another inside this call, showing each, and returns with
// m_bRunning false on success. The mode is over when the call returns, which is why Stop has
// nothing to do for it.
KvResult KvAcquisitionPage::StartSingle(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                                        KvErrorInfo& error) {
    DeviceSet& set = *App().GetDeviceSet();
    KvDisplayEx& display = *App().GetDisplay();
    const bool playback = CurrentMode() == PLAYBACK_SINGLE;
    const uint32_t grabFlags = playback ? KvGrabber::FLAG_GRAB_RECORDING : 0;
    const bool displayEnabled = App().Settings().m_bDisplayEnabled;
    // failed copies the set's error info into error before passing the code on, so Start can show
    // the device's own message.
    auto failed = [&](KvResult result) {
        set.Object().GetErrorInfo(&error);
        return result;
    };
    // Running state and controls are set before the grab loop, so the page shows it as running
    // while the frames come in.
    m_bRunning = true;
    UpdateControls();
    // A channel left grabbing is stopped before single grabs use it. If the stop fails, this
    // returns with m_bRunning still true, and Start then clears it.
    if (const KvResult result = StopGrabbingFirst(channel, error); result != KvCode::OK) {
        return result;
    }
    // In no-data mode one trigger asks for all m_nFrames and nothing is shown; m_bRunning is
    // cleared here whatever the result.
    if (App().IsNoData()) {
        const KvResult result = set.Trigger(channel, grabFlags, m_nFrames);
        m_bRunning = false;
        return result == KvCode::OK ? result : failed(result);
    }
    if (displayEnabled) {
        OpenDisplayWindow(channel, buffer);
    }
    display.SetRGBFilter(channel, set.GetRGBFilter());
    // Example: with m_nFrames 3 there are three Grab calls. The first failure returns at once,
    // leaving m_bRunning true for Start to clear, while frames shown earlier stay in the window.
    for (uint32_t frame = 0; frame < m_nFrames; ++frame) {
        if (const KvResult result = set.Grab(channel, buffer, grabFlags); result != KvCode::OK) {
            return failed(result);
        }
        if (displayEnabled) {
            display.ShowBuffer(channel, &buffer, flags);
            // The display timer is restarted after each shown frame.
            m_pDisplayTimer->start();
        }
    }
    m_bRunning = false;
    return KvCode::OK;
}

// Starts grabbing that keeps running after the call returns. In no-data mode StartContinuous is
// used and no window opens; otherwise frames go into buffer and the channel is shown.
KvResult KvAcquisitionPage::StartContinuous(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                                            KvErrorInfo& error) {
    DeviceSet& set = *App().GetDeviceSet();
    const uint32_t grabFlags =
        CurrentMode() == PLAYBACK_CONTINUOUS ? KvGrabber::FLAG_GRAB_RECORDING : 0;
    const bool noData = App().IsNoData();
    const KvResult started = noData ? set.StartContinuous(channel, true, grabFlags)
                                    : set.StartGrabbing(channel, buffer, grabFlags);
    if (started != KvCode::OK) {
        set.Object().GetErrorInfo(&error);
        return started;
    }
    // The window and channel open only after grabbing has started. If ShowChannel fails, grabbing
    // stays on and Start's CleanUpFailedStart stops it.
    if (App().Settings().m_bDisplayEnabled && !noData) {
        OpenDisplayWindow(channel, buffer);
        if (const KvResult shown = ShowChannel(channel, buffer, flags, error);
            shown != KvCode::OK) {
            return shown;
        }
    }
    // Set only on full success; on any failure Start clears it anyway.
    m_bRunning = true;
    return KvCode::OK;
}

// Arms a passive grab and then triggers m_nFrames images, leaving the grab running when it
// returns; Stop ends it along with the continuous modes.
KvResult KvAcquisitionPage::StartMultiple(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                                          KvErrorInfo& error) {
    DeviceSet& set = *App().GetDeviceSet();
    auto failed = [&](KvResult result) {
        set.Object().GetErrorInfo(&error);
        return result;
    };
    if (const KvResult result = StopGrabbingFirst(channel, error); result != KvCode::OK) {
        return result;
    }
    if (App().IsNoData()) {
        const KvResult result = set.Trigger(channel, 0, m_nFrames);
        // Unlike StartSingle, a successful no-data trigger leaves m_bRunning true, and Stop later
        // ends this mode through StopContinuous.
        m_bRunning = result == KvCode::OK;
        return result == KvCode::OK ? result : failed(result);
    }
    const bool displayEnabled = App().Settings().m_bDisplayEnabled;
    if (displayEnabled) {
        OpenDisplayWindow(channel, buffer);
    }
    // Grabbing that only receives: the trigger brings the images.
    set.StartGrabbing(channel, buffer, KvGrabFlag::PASSIVE);
    // The grab is armed before the trigger. A trigger failure returns the set's error, and Start's
    // cleanup stops the armed grab.
    if (const KvResult result = set.Trigger(channel, 0, m_nFrames); result != KvCode::OK) {
        return failed(result);
    }
    // A display that is turned off has no window to show the channel in.
    if (displayEnabled) {
        if (const KvResult shown = ShowChannel(channel, buffer, flags, error);
            shown != KvCode::OK) {
            return shown;
        }
    }
    m_bRunning = true;
    return KvCode::OK;
}

// Returns OK when the channel is not grabbing; otherwise it returns the stop's result, with the
// set's error info copied in on failure.
KvResult KvAcquisitionPage::StopGrabbingFirst(uint32_t channel, KvErrorInfo& error) {
    DeviceSet& set = *App().GetDeviceSet();
    if (!set.IsGrabbing(channel)) {
        return KvCode::OK;
    }
    const KvResult result = set.StopGrabbing(channel);
    if (result != KvCode::OK) {
        set.Object().GetErrorInfo(&error);
    }
    return result;
}

// An already open channel is left as it is. For a new one the RGB filter is set before
// OpenChannel. The display timer starts in both cases, but only when the channel is open.
KvResult KvAcquisitionPage::ShowChannel(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                                        KvErrorInfo& error) {
    KvDisplayEx& display = *App().GetDisplay();
    if (!display.IsChannelOpen(channel)) {
        display.SetRGBFilter(channel, App().GetDeviceSet()->GetRGBFilter());
        if (const KvResult result = display.OpenChannel(channel, &buffer, flags);
            result != KvCode::OK) {
            display.GetErrorInfo(&error);
            return result;
        }
    }
    m_pDisplayTimer->start();
    return KvCode::OK;
}

// Returns true only when this call created the window. An existing window only has the channel's
// pane made visible, and the result is false.
bool KvAcquisitionPage::OpenDisplayWindow(uint32_t channel, const KvImageBuffer& buffer) {
    KvDisplayEx& display = *App().GetDisplay();
    if (display.IsDisplayWindowOpen()) {
        // A single pane has nothing to switch, so SetVisiblePane is called only with two or more
        // panes.
        if (display.GetPaneCount() >= 2) {
            display.SetVisiblePane(channel);
        }
        return false;
    }
    int x = KvDisplayEx::DEFAULT_POSITION;
    int y = KvDisplayEx::DEFAULT_POSITION;
    auto width = static_cast<int>(buffer.GetWidth());
    auto height = static_cast<int>(buffer.GetHeight());
    uint32_t screenWidth = 0, screenHeight = 0;
    display.GetSystemDisplaySize(screenWidth, screenHeight);
    bool maximized = false;
    // Example: a 4096x3000 buffer on a 1920x1080 screen gets a 1920x1080 window at 0,0 marked
    // maximized, while a 640x480 buffer keeps its size at the default position.
    if (uint32_t(width) >= screenWidth || uint32_t(height) >= screenHeight) {
        x = y = 0;
        width = static_cast<int>(screenWidth);
        height = static_cast<int>(screenHeight);
        maximized = true;
    } else if (width < 5 || height < 2) {
        width = KvDisplayEx::DEFAULT_WIDTH;
        height = KvDisplayEx::DEFAULT_HEIGHT;
    }
    if (display.CreateDisplayWindow(m_sDeviceName, x, y, width, height, m_nColumns, m_nRows,
                                    App().Settings().m_bDisplayFullscreen,
                                    maximized) != KvCode::OK) {
        // On failure m_bDisplayOpened keeps its old value, so CheckDisplayClosed does not react to
        // a window that never opened.
        return false;
    }
    if (display.GetPaneCount() >= 2) {
        display.SetVisiblePane(channel);
    }
    // CheckDisplayClosed acts only once this flag is set.
    m_bDisplayOpened = true;
    return true;
}

// Closes the display channel and then stops grabbing and recording. Each step first checks its own
// state, so any partial start can be undone.
void KvAcquisitionPage::CleanUpFailedStart(uint32_t channel) {
    DeviceSet& set = *App().GetDeviceSet();
    KvDisplayEx& display = *App().GetDisplay();
    if (display.IsChannelOpen(channel)) {
        display.CloseChannel(channel);
    }
    if (set.IsGrabbing(channel)) {
        set.StopGrabbing(channel);
    }
    if (set.IsRecording(channel)) {
        set.StopRecording(channel);
    }
}

void KvAcquisitionPage::Stop() {
    DeviceSet* set = App().GetDeviceSet();
    KvDisplayEx& display = *App().GetDisplay();
    const uint32_t channel = App().GetCurrentChannel();
    // Without a device set the device steps are skipped, but the display channel is still closed
    // below.
    if (set) {
        KvResult result = KvCode::OK;
        switch (CurrentMode()) {
            case GRAB_CONTINUOUS:
            case PLAYBACK_CONTINUOUS:
            case GRAB_MULTIPLE:
                // No-data runs stop through StopContinuous, including GRAB_MULTIPLE, which started
                // with a trigger only.
                if (App().IsNoData()) {
                    result = set->StopContinuous(channel);
                } else if (set->IsGrabbing(channel)) {
                    result = set->StopGrabbing(channel);
                }
                break;
            case RECORDING:
                if (set->IsRecording(channel)) {
                    result = set->StopRecording(channel);
                }
                break;
            // The single modes finished inside StartSingle, so there is nothing to stop on the
            // device.
            case GRAB_SINGLE:
            case PLAYBACK_SINGLE:
                break;
        }
        // The first failing stop hands over to StopWithError and returns, so the display steps
        // below are skipped.
        if (result != KvCode::OK) {
            StopWithError(channel, set->GetInfoString());
            return;
        }
    }
    if (display.IsChannelOpen(channel) && display.CloseChannel(channel) != KvCode::OK) {
        StopWithError(channel, display.GetInfoString());
        return;
    }
    // The display-closed check has nothing left to watch.
    if (!display.IsAnyChannelOpen()) {
        m_pDisplayTimer->stop();
    }
    // A fullscreen window is closed on stop; a windowed one stays open.
    if (App().Settings().m_bDisplayFullscreen) {
        display.CloseDisplayWindow();
    }
    m_bRunning = false;
    UpdateControls();
}

// Unlike Stop, this closes the window unconditionally. It stops grabbing and recording without
// checking their results, then shows text and clears the running state.
void KvAcquisitionPage::StopWithError(uint32_t channel, const KvString& text) {
    KvDisplayEx& display = *App().GetDisplay();
    if (display.IsChannelOpen(channel)) {
        display.CloseChannel(channel);
    }
    display.CloseDisplayWindow();
    if (DeviceSet* set = App().GetDeviceSet()) {
        if (set->IsGrabbing(channel)) {
            set->StopGrabbing(channel);
        }
        if (set->IsRecording(channel)) {
            set->StopRecording(channel);
        }
    }
    App().Message(text, KvMB::OK | KvMB::ICONERROR);
    m_bRunning = false;
    UpdateControls();
}
