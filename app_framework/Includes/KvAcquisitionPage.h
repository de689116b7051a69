#pragma once
// The acquisition page ("Acquisition", dialog 102) of the main sheet: grabs
// single frames, a number of frames or continuously from one data channel
// into that channel's buffer queue, plays back and records in the camera's
// memory, shows the frames in the display window, and refreshes live
// statistics once a second. It hosts the colour adjustment dialog and shows
// the device's PLC interrupt counters.
//
// Control ids (object names "ctlN", KvUiIds.h) and texts:
//   1125 mode combo: "Grab - Single" (0), "Grab - Continuous" (1),
//        "Playback - Single" (2), "Playback - Continuous" (3), "Recording" (4),
//        "Grab - Multiple" (5, only with a GigE Vision device)
//   1085 channel combo ("Data Channel #N")
//   1206 "Number of f&rames" edit, 1007 its spin, 1008 its label (1 to 255)
//   1036 "&Start"                 1037 "&Stop"
//   1087 "&Keep partial images"   1088 "&Don't request lost packets"
//   read-only: 1009 "Display Rate", 1010 "Acquisition Rate", 1011 "Image Count",
//              1012 "Last Error", 1013 "PLC Interrupts"
// Timers: the statistics (1000 ms, while the page is active) and the
// display-closed check (1000 ms, while a start of this page shows frames).
// It carries out the menu command Color Adjustments (32848).

#include <QPointer>
#include <cstdint>

#include "KvAppPage.h"
#include "KvErrorInterface.h"
#include "KvString.h"

class ColorAdjustmentDialog;
class KvImageBuffer;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

// The colour settings last applied: red, green, blue.
struct KvColourSettings {
    double m_dGain[3] = {1.0, 1.0, 1.0};
    uint32_t m_nOffset[3] = {0, 0, 0};
};

class KvAcquisitionPage : public KvAppPage {
    Q_OBJECT
public:
    enum Id {
        ID_MODE = 1125,
        ID_CHANNEL = 1085,
        ID_FRAMES = 1206,
        ID_FRAMES_SPIN = 1007,
        ID_FRAMES_LABEL = 1008,
        ID_START = 1036,
        ID_STOP = 1037,
        ID_KEEP_PARTIAL = 1087,
        ID_NO_RESEND = 1088,
        ID_DISPLAY_RATE = 1009,
        ID_ACQUISITION_RATE = 1010,
        ID_IMAGE_COUNT = 1011,
        ID_LAST_ERROR = 1012,
        ID_PLC_INTERRUPTS = 1013,
    };
    enum Mode {
        GRAB_SINGLE = 0,
        GRAB_CONTINUOUS = 1,
        PLAYBACK_SINGLE = 2,
        PLAYBACK_CONTINUOUS = 3,
        RECORDING = 4,
        GRAB_MULTIPLE = 5,
    };
    static constexpr int STATISTICS_PERIOD_MS = 1000;
    static constexpr int DISPLAY_CHECK_PERIOD_MS = 1000;
    static constexpr uint32_t MIN_FRAMES = 1;
    static constexpr uint32_t MAX_FRAMES = 255;

    explicit KvAcquisitionPage(KvApp& app);
    // Closes the display window, stops grabbing on the current channel and
    // lets the colour dialog go.
    ~KvAcquisitionPage() override;

    bool IsRunning() const { return m_bRunning; }
    const KvColourSettings& GetColourSettings() const { return m_Colour; }
    // Applies colour settings: remembered, written to the device set and
    // given to the display. False when the device set refused them.
    bool ApplyColourSettings(const KvColourSettings& colour);

    // ---- the page ----
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;
    void OnDeviceSetChanged() override;

private:
    void BuildControls();
    // The controls as the page's running state asks, or as a given one (a
    // change of channel or mode shows whether that channel grabs).
    void UpdateControls();
    void UpdateControls(bool running);
    bool CurrentChannelGrabs() const;
    Mode CurrentMode() const;
    // The modes the device set offers: "Grab - Multiple" with a GigE Vision device.
    void UpdateModes();
    void FillChannels();
    void ShowGrabOptions();
    void OnGrabOption(bool keepPartial, bool on);

    // KvAcquisitionStart.cpp
    void Start();
    // The start of a mode; 0 or the code of the failure recorded in error.
    KvResult StartSingle(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                         KvErrorInfo& error);
    KvResult StartContinuous(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                             KvErrorInfo& error);
    KvResult StartMultiple(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                           KvErrorInfo& error);
    // Stops grabbing on the channel when it grabs (the single and multiple
    // grabs start afresh).
    KvResult StopGrabbingFirst(uint32_t channel, KvErrorInfo& error);
    // Shows the channel's queue on the display unless it does already, and
    // starts the display-closed check.
    KvResult ShowChannel(uint32_t channel, KvImageBuffer& buffer, uint32_t flags,
                         KvErrorInfo& error);
    // The display window for a start; true when this start created it.
    bool OpenDisplayWindow(uint32_t channel, const KvImageBuffer& buffer);
    // After a failed start: the channel's display, grabbing and recording stopped.
    void CleanUpFailedStart(uint32_t channel);
    void Stop();
    void StopWithError(uint32_t channel, const KvString& text);

    // KvAcquisitionStatistics.cpp
    void RefreshStatistics();
    // The display-rate line as the page shows it.
    static QString DisplayRateText(double rate, double average, uint32_t imageID,
                                   uint32_t timestamp);
    void CheckDisplayClosed();
    void SetText(int id, const QString& text);

    void OpenColourDialog();

    // ---- page state ----
    bool m_bDisplayOpened = false;
    bool m_bRunning = false;
    KvColourSettings m_Colour;
    QPointer<ColorAdjustmentDialog> m_pColourDialog;
    uint32_t m_nFrames = 1;
    KvString m_sDeviceName;  // the display window's title
    uint32_t m_nColumns = 1;
    uint32_t m_nRows = 1;

    QComboBox* m_pMode = nullptr;
    QComboBox* m_pChannel = nullptr;
    QLineEdit* m_pFrames = nullptr;
    QWidget* m_pFramesSpin = nullptr;
    QWidget* m_pFramesLabel = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QCheckBox* m_pKeepPartial = nullptr;
    QCheckBox* m_pNoResend = nullptr;
    QTimer* m_pStatisticsTimer = nullptr;
    QTimer* m_pDisplayTimer = nullptr;
};
