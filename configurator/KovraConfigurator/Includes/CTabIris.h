#pragma once
// The "Auto Iris" tab: the camera's auto iris, switched on with its level;
// the level is offered only while the iris is on.

#include "KovraPanel.h"

class KovraValueRow;

class CTabIris : public KovraPanel {
    Q_OBJECT
public:
    static constexpr int ID_IRIS = 1750;  // a value row with enable and spin button

    explicit CTabIris(KvExternalProgramPage& page, QWidget* parent = nullptr);

    void Refresh() override;

private:
    KovraValueRow* m_pIris = nullptr;
};
