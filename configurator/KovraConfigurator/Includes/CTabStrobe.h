#pragma once
// The "Strobe" tab: the camera's strobe output, switched on and placed in
// microseconds within the model's range, on the shutter's logarithmic scale.

#include "KovraPanel.h"

class KovraValueRow;

class CTabStrobe : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_STROBE = 1350;  // a value row with its enable

    explicit CTabStrobe(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;

private:
    KovraValueRow* m_pStrobe = nullptr;
};
