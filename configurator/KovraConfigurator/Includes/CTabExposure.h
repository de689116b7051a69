#pragma once
// The "Exposure" tab: shutter, long integration, programmable frame rate and
// programmable frame time, each with its enable, slider, edit and value text.
// The limits are the model's; a frame time is shown only for a camera that
// reports one.

#include <array>

#include "KovraPanel.h"
#include "KovraParameters.h"

class KovraValueRow;

class CTabExposure : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_SHUTTER = 1300;
    static constexpr int ID_LONG_INTEGRATION = 1310;
    static constexpr int ID_FRAME_RATE = 1320;
    static constexpr int ID_FRAME_TIME = 1330;

    explicit CTabExposure(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;
    // A terminal command's value for one of the tab's settings ("sst",
    // "gst", "sli", "gli", "sfr", "gfr", "sft", "gft").
    void ShowTerminalValue(const std::string& mnemonic, const std::string& value) override;

private:
    // Each row with its enable and value parameters.
    struct Binding {
        KovraValueRow* m_pRow;
        KovraRow m_eEnable;
        KovraRow m_eValue;
    };
    std::array<Binding, 4> Bindings() const;
    void SetLimits();
    void Write(KovraRow row, int64_t value);
    void WriteEnable(KovraRow row, bool enable);
    void UpdateFrameTimeEnable();

    KovraValueRow* m_pShutter = nullptr;
    KovraValueRow* m_pLongIntegration = nullptr;
    KovraValueRow* m_pFrameRate = nullptr;
    KovraValueRow* m_pFrameTime = nullptr;
    bool m_bFrameTimeRead = false;
};
