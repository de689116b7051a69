// The acquisition page's two timers: the statistics once a second while the
// page is active, and the check whether the user closed the display window.
#include <QLineEdit>
#include <QTimer>

#include "KvAcquisitionPage.h"
#include "KvApp.h"
#include "KvDevice.h"
#include "KvDisplayEx.h"
#include "KvPerfMonitor.h"
#include "KvPlcInterrupts.h"
#include "KvQtText.h"
#include "KvUiIds.h"

namespace {

// Requires both an image and a nonzero running time, so a monitor that has not run yet gives 0 fps
// instead of its own rate values.
bool HasRun(const KvPerfMonitor* monitor) {
    return monitor && monitor->GetImageCount() > 0 && monitor->GetRunningTime() > 0;
}

}  // namespace

// A control that is not found is ignored. Text is written only when it changes, and the cursor
// goes to 0 so that the start of long text stays visible.
void KvAcquisitionPage::SetText(int id, const QString& text) {
    if (auto* edit = KvFindControl<QLineEdit>(this, id); edit && edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

QString KvAcquisitionPage::DisplayRateText(double rate, double average, uint32_t imageID,
                                           uint32_t timestamp) {
    return QString::asprintf(
        "%04.2f fps, average %04.2f fps (Last Image ID = %08X, timestamp = %u)", rate, average,
        imageID, timestamp);
}

// Called once per statistics tick. With no device set, a running page is stopped and its window
// closed, and the fields keep their old text.
void KvAcquisitionPage::RefreshStatistics() {
    DeviceSet* set = App().GetDeviceSet();
    KvDisplayEx& display = *App().GetDisplay();
    if (!set) {
        if (m_bRunning) {
            Stop();
            display.CloseDisplayWindow();
            m_bDisplayOpened = false;
        }
        return;
    }
    const uint32_t channel = App().GetCurrentChannel();

    const KvPerfMonitor* shown = display.GetPerformanceMonitor(channel);
    // The display rates count only while the window is open, but the last image ID and timestamp
    // are shown either way.
    const bool showing = display.IsDisplayWindowOpen() && HasRun(shown);
    SetText(
        ID_DISPLAY_RATE,
        DisplayRateText(showing ? shown->GetFrameRate() : 0.0,
                        showing ? shown->GetAverageRate() : 0.0, display.GetLastImageID(channel),
                        static_cast<uint32_t>(display.GetLastTimestamp(channel))));

    const KvPerfMonitor* received = set->GetPerformanceMonitor(channel);
    const KvDevice* device = set->GetDevice();
    // The acquisition rate reads 0 unless the device is connected and the channel is grabbing,
    // even if the monitor still holds numbers from an earlier run.
    const bool grabbing = device && device->IsConnected() && set->IsGrabbing(channel);
    const bool receiving = grabbing && HasRun(received);
    SetText(ID_ACQUISITION_RATE, QString::asprintf("%04.2f fps, average %04.2f fps",
                                                   receiving ? received->GetFrameRate() : 0.0,
                                                   receiving ? received->GetAverageRate() : 0.0));
    // Counts are cast to int for %d. The valid count comes from the monitor even when the channel
    // is not grabbing.
    const uint64_t bad = received ? received->GetBadImageCount() : 0;
    SetText(ID_IMAGE_COUNT,
            QString::asprintf("Valid: %010d, Invalid: %05d",
                              received ? static_cast<int>(received->GetImageCount()) : 0,
                              static_cast<int>(bad)));
    // The last-error field is updated only once bad images exist; otherwise it keeps its previous
    // text.
    if (bad != 0) {
        KvErrorInfo error;
        SetText(ID_LAST_ERROR, set->GetAcquisitionError(error) != KvCode::OK
                                   ? QStringLiteral("%1 (%2)").arg(
                                         KvToQString(error.m_sMessage),
                                         QString::fromUtf8(TessaryStatusMessage(error.m_nCode)))
                                   : tr("No errors."));
    }
    // The four interrupt counters are atomics read one at a time, so they need not come from the
    // same moment.
    const KvPlcInterruptCounters& plc = KvPlcInterrupts();
    SetText(ID_PLC_INTERRUPTS,
            QString::asprintf("Count = %lu, Int = 0x%02X. Mask = 0x%02X, Time = %lu",
                              static_cast<unsigned long>(plc.m_nCount.load()), plc.m_nBits.load(),
                              plc.m_nMask.load(), static_cast<unsigned long>(plc.m_nTime.load())));
    // The display's conversion flags are refreshed on every tick, so it follows the current flags
    // within a second.
    display.SetConversionFlags(App().GetDisplayFlags());
}

// The user closed the display window: what the page started stops on every
// channel.
void KvAcquisitionPage::CheckDisplayClosed() {
    KvDisplayEx& display = *App().GetDisplay();
    // Nothing happens unless this page opened the window and the window is now gone. Clearing the
    // flag below makes the handling run once per closing.
    if (!m_bDisplayOpened || display.IsDisplayWindowOpen()) {
        return;
    }
    if (DeviceSet* set = App().GetDeviceSet()) {
        for (uint32_t channel = 0; channel < set->GetChannelCount(); ++channel) {
            if (set->IsGrabbing(channel)) {
                set->StopGrabbing(channel);
            }
        }
    }
    m_bDisplayOpened = false;
    m_bRunning = false;
    m_pDisplayTimer->stop();
    UpdateControls();
}
