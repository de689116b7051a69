#pragma once
// VarkelKovra: the camera class of the Kovra family. It publishes the camera's
// settings as named parameters, keeps for each the value the camera is known
// to hold (its shadow), reads the camera's working settings back from the
// answer of "gws", and decides the image geometry, pixel type and Bayer
// pattern the toolkit needs to grab frames. The ten model classes
// (VarkelKovraModels.h) supply the sensor and the model ranges.
//
// Base parameters this class writes (KvCameraInterface): 0 and 1 the image
// size, 2 and 3 the offsets (0), 10 the pixel type, 11 the taps, 12 one data
// channel, 21 the camera name, 23 "Serial Number", 25 true (configured over
// the serial console), 32 and 34 the Bayer pattern, 33 false (the pattern is
// decided here, not derived from the offsets by the toolkit).

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "KovraParameters.h"
#include "KvCameraLink.h"
#include "KvMutex.h"

// How the push reaches the camera: one judged command exchange (0, 17 for a
// refusal, or the channel's own code) and the programming of the device's
// GPIO look-up table.
using KovraCommandSender = std::function<KvResult(const char* command, unsigned long delayMs)>;
using KovraGpioProgrammer = std::function<KvResult(int64_t program)>;

class VarkelKovra : public KvCameraLink {
public:
    class IConsoleListener {
    public:
        virtual void OnConsoleText(KvString text) = 0;

    protected:
        // Not deleted through the interface: the camera does not own listeners.
        ~IConsoleListener() = default;
    };
    class ITempWarningListener {
    public:
        virtual void OnTempWarningSet(KvString text) = 0;
        virtual void OnTempWarningCleared(KvString text) = 0;

    protected:
        ~ITempWarningListener() = default;
    };

    // The two texts the camera inserts on its own when its temperature
    // crosses the alarm thresholds.
    static constexpr const char* WARNING_SET = "\r\nWarning set - High temperature\r\n\r\n:";
    static constexpr const char* WARNING_CLEARED =
        "\r\nWarning cleared - High temperature\r\n\r\n:";
    // Answers at least this long are not parsed by the read-back.
    static constexpr size_t MAX_WORKING_SETTINGS = 2048;

    // The camera owns the limits record (deleted with the camera).
    VarkelKovra(KvGrabber* grabber, KvCameraLimits* limits);
    ~VarkelKovra() override;

    using KvCameraLink::GetParameter;
    using KvCameraLink::SetParameter;
    // Text access by name: 19 for a multicast slave; "Last Error String"
    // answers the last judged reply once and then reads empty.
    KvResult GetParameter(const KvString& name, KvString& value) const override;
    // 19 for a multicast slave; writes to the five text rows are ignored.
    KvResult SetParameter(const KvString& name, const KvString& value,
                          bool bCheckOnly = false) override;

    // A configuration file holds every row; on a model without frame time or
    // flat-field correction those rows are taken as stored (never sent)
    // instead of failing the whole load.
    KvResult LoadFromXML(KvXMLDocument& doc) override;

    // ---- the console (serial port 1 of the device) ----------------------
    virtual void SetTempWarningListener(ITempWarningListener* listener);
    virtual void SetConsoleListener(IConsoleListener* listener);
    // Raw pass-through for a terminal: writes the command (nothing when it is
    // empty), waits delayMs, and returns whatever arrived, unjudged.
    virtual KvResult SendTerminalCmd(KvString command, KvString& reply, int delayMs);
    // While false, the status poll's traffic ("gct", "gcs", "gce") is hidden
    // from the console listener.
    virtual void ShowTemperaturePoll(bool show) { m_bShowTemperaturePoll = show; }
    virtual void ShowCamSpeedPoll(bool show) { m_bShowCamSpeedPoll = show; }
    virtual void ShowCamExpPoll(bool show) { m_bShowCamExpPoll = show; }
    // The read-back: "gws" and "gtr_e" asked and parsed, then the image format
    // and the GPIO program derived. Always 0: what could not be read is in
    // GetUnreadReplies.
    virtual KvResult ProcessGWS();
    // Byte by byte, 1 ms apart; the code of the last byte.
    virtual KvResult WriteConsole(const KvString& text);
    // Everything the camera sent until 50 ms of silence, warnings cut out; an
    // empty text is a valid answer.
    virtual KvResult ReadConsole(KvString& text);
    // Drops what the device has received and nobody read.
    virtual KvResult FlushConsole();
    // The push over the console.
    virtual KvResult UpdateKovraData();

    // One judged exchange: 0, 17 when the reply contains "rror", 19 for a
    // multicast slave, or the device's code.
    KvResult SendKovraCommand(const char* command, unsigned long delayMs = 0);

    // Queries; each stores what it read in its parameter.
    KvResult GetCameraName();
    KvResult GetManufacturerData();
    KvResult GetSoftwareVersion();
    KvResult GetFirmwareVersion();
    KvResult GetDefectivePixelsMap();
    KvResult GetCurrTemperature();
    KvResult GetCameraExposure();
    KvResult GetCameraSpeed();

    // Sets the device's serial port and synchronises with the camera: name,
    // read-back, manufacturer data, versions, push. Codes are not examined.
    void SynchronizeWithCamera();

    // The CC pulse generator (pulse generators 0, 2 and 3 and counter 0 of
    // the device): times in ns, granularity as the device counts it, a pulse
    // count or 0xFFFFFFFF for a continuous train. Start, stop and state work
    // for GPIO programs 0 and 4 only (26 otherwise).
    KvResult SetCCPulseGeneratorData(int64_t widthNs, int64_t delayNs, uint32_t granularity,
                                     unsigned long count);
    KvResult GetCCPulseGeneratorData(int64_t& widthNs, int64_t& delayNs, uint32_t& granularity,
                                     unsigned long& count);
    KvResult StartCCPulseGenerator();
    KvResult StopCCPulseGenerator();
    KvResult IsCCPulseGeneratorStarted(bool& running);
    // The external trigger's programmable delay (the delayer, in us) and the
    // encoder delay (counter 0, in encoder ticks).
    KvResult SetExtTriggerProgDelay(int64_t microseconds);
    KvResult GetExtTriggerProgDelay(int64_t& microseconds);
    KvResult SetExtTriggerEncoderTicks(unsigned long ticks);
    KvResult GetExtTriggerEncoderTicks(unsigned long& ticks);

    // Setting sets: 0 factory, 1 and 2 the user sets; 18 for others. Like
    // every console entry point, these three answer 19 at once for a
    // multicast slave.
    KvResult LoadFrom(int source);
    KvResult SaveTo(int target);
    // "rc" and its confirmation, 10 s for the camera to boot, read-back;
    // otherwise always 0.
    KvResult ResetCamera() override;
    KvResult LocalUpdate(bool flag) override;

    // Keeps the reply as the last response and tells whether it is a refusal
    // (it contains "rror").
    bool IsErrorResponse(const char* reply);
    // Cuts the two temperature warnings out of the text, reporting each to
    // the warning listener; true when one was found.
    bool ProcessTempWarnings(KvString& buffer);

    // The read-back of an answer of "gws": every key of the working settings
    // into its parameter and shadow, the taps and bit depth, and the model's
    // flat-field traits. An answer of MAX_WORKING_SETTINGS characters or more
    // changes nothing. Never fails as a whole: a value that does not parse
    // leaves its parameter as it was and is reported.
    void ParseWorkingSettings(const KvString& answer);
    // The answer of "gtr_e": "External Trigger Edge" and its shadow.
    void ParseTriggerEdge(const KvString& answer);

    // A reply that did not parse: the field it was for (a parameter's name,
    // or one of the names below) and the text that came.
    struct UnreadReply {
        KvString m_sField;
        KvString m_sReply;
    };
    static constexpr const char* WORKING_SETTINGS = "Working Settings";  // a line naming no key
    static constexpr const char* TAPS_FIELD = "Taps";
    static constexpr const char* BIT_DEPTH_FIELD = "Bit Depth";
    static constexpr const char* SERIAL_NUMBER_FIELD = "Serial Number";
    // The fields whose latest reply, in a read-back or a query, did not
    // parse (a later good reply takes a field off the list), and the lines of
    // the latest working settings that named no key. Each is logged too.
    std::vector<UnreadReply> GetUnreadReplies() const;
    // The push: every parameter whose value differs from its shadow becomes
    // one command, step by step in the camera's order; the first refusal
    // puts its step's parameters back and ends the push with its code. A
    // multicast slave sends nothing and answers 0.
    KvResult PushChanges(const KovraCommandSender& send, const KovraGpioProgrammer& programGpio);

    // The Bayer decision from the shadows (window starts, reversal, sensor).
    KvResult UpdateBayerData();
    // The image format that follows from a read-back: width and height from
    // the window shadows, taps, the pixel type from bit depth, colour and the
    // grabber's packing, offsets 0, and the Bayer decision; written to the
    // base parameters and the grabber.
    void DeriveImageFormat();

    // The value text of a query reply: 7 characters after the command's
    // letters when the echo is on, else 2 characters into the reply.
    static KvString QueryValue(const KvString& reply, const char* letters);
    // The value text up to its first line end: a single-value answer.
    static KvString FirstLine(const KvString& valueText);
    // The model name from the value text of "gmn", with the traits it implies
    // (colour, sensor family) and base parameter 21.
    void StoreCameraName(const KvString& valueText);
    // The manufacturer data and serial number from the value text of "gmd";
    // 17, with nothing stored, for a text holding bytes no camera writes.
    KvResult StoreManufacturerData(const KvString& valueText);
    // The temperature of a "gct" reply: the number before the first "C";
    // 17 when there is none or it is no number. ("gce" and "gcs" answer 17
    // too for a value that is no number.)
    KvResult StoreTemperature(const KvString& reply);

    // Model traits, as the name the camera answered implies them.
    bool IsColor() const { return m_bIsColor; }
    bool IsSonySensor() const { return m_bIsSonySensor; }
    bool HasFrameTime() const { return m_bHasFrameTime; }
    bool HasFlatField() const { return m_bHasFlatField; }
    bool LutExcludesFlatField() const { return m_bLutExcludesFlatField; }
    bool IsDualTap() const { return m_bDualTap; }
    int GetBitDepth() const { return m_BitDepth; }
    const KvString& CameraName() const { return m_CameraName; }
    const KovraDescriptor& GetDescriptor(KovraRow row) const { return m_Descriptors[Index(row)]; }

protected:
    // Whether the connection may not use the console (device parameter 24
    // reads 0).
    bool IsMulticastSlave() const;
    // Model constructors narrow a row: descriptor, repository range and
    // value all move to the model's default.
    void SetModelRange(KovraRow row, int64_t min, int64_t max, int64_t defaultValue);
    void SetModelRange(KovraRow row, double min, double max, double defaultValue);

    KvResult OnParameterSet(uint32_t index, uint32_t id, const KvString& name, bool bCheckOnly,
                            const KvString& textValue, int64_t intValue, double realValue) override;
    KvResult OnParameterGet(uint32_t index, uint32_t id, const KvString& name) override;
    // After the base load, the loaded pixel type and taps are handed to the
    // grabber again (the camera's own hooks ran while they were loaded).
    KvResult InternalLoad(KvXMLDocument& doc) override;
    KvResult InternalUpdate(bool flag) override;
    // Programs the device's GPIO look-up table (0 to 4; 18 otherwise).
    KvResult SetGPIOData(int64_t program);
    // Echo on, image format, GPIO program for the trigger type.
    KvResult SetInitialData();

private:
    friend class KovraPushRun;

    void RegisterParameters();
    // Writes a value found in the camera's answer into the parameter and its
    // shadow; a refusal is logged and the parsing goes on.
    void StoreInteger(KovraRow row, int64_t value);
    void StoreReal(KovraRow row, double value);
    // An "off"-or-value pair of the answer ("st", "li", "sp", "ai", "fr",
    // "ft"); false, with nothing stored, for any other text.
    bool StoreEnablePair(std::string_view value, KovraRow enable, KovraRow time);
    // The list of GetUnreadReplies: a field's reply did not parse (logged and
    // listed once); ForgetUnread drops a field's entries, as a good reply does.
    void ReportUnread(const char* field, std::string_view reply);
    void ForgetUnread(const char* field);
    // The module writing one of its own parameters: the set hook stands back.
    KvResult SetOwnParameter(KovraRow row, int64_t value);
    // The model's traits from the camera name.
    void UpdateModelTraits();
    // The camera's reply collected into m_ConsoleBuffer (under m_ConsoleMutex).
    void ReceiveConsoleText();
    // The number of a status query's value text ("gce", "gcs") into its
    // parameter; a text that is no number is reported and stores nothing (17).
    KvResult StoreStatusValue(KovraRow row, const KvString& valueText);
    // The query pattern: the whole reply of a judged query, or its code.
    KvResult Query(const char* command, uint32_t waitMs, const bool* show, KvString& reply);

    // Console state.
    bool m_bHideConsoleTraffic = false;
    bool m_bShowTemperaturePoll = true;
    bool m_bShowCamSpeedPoll = true;
    bool m_bShowCamExpPoll = true;
    KvMutex m_ConsoleMutex;
    KvMutex m_CommandMutex;
    KvString m_ConsoleBuffer;
    mutable KvString m_LastResponse;
    mutable std::mutex m_UnreadMutex;
    std::vector<UnreadReply> m_UnreadReplies;
    ITempWarningListener* m_pTempWarningListener = nullptr;
    IConsoleListener* m_pConsoleListener = nullptr;

    // Pixel format state.
    KvString m_CameraName;
    KvString m_ManufacturerData;
    KvString m_SoftwareVersion;
    KvString m_FirmwareVersion;
    KvString m_SerialNumber;
    KvString m_DefectivePixelsMap;
    bool m_bDualTap = false;
    int m_BitDepth = 8;
    bool m_bIsBayer = false;
    bool m_bIsSonySensor = false;
    int64_t m_PixelType = 0;
    bool m_bIsColor = false;
    bool m_bHasFrameTime = false;
    bool m_bHasFlatField = false;
    bool m_bLutExcludesFlatField = false;
    bool m_bInParameterSet = false;
    KvCameraLimits* m_pLimits;
    bool m_bLoadingXML = false;

    std::array<KovraDescriptor, KOVRA_ROW_COUNT> m_Descriptors;
};
