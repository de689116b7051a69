#pragma once
// The configuration sheet of a GigE Vision device (KvGigEVisionDevice::
// ShowDialog). It can be resized: never below the size it opens with, never
// taller than 660 pixels (where a screen allows more, the explorer's tree is
// long enough), as wide as the user likes; the pages grow with it, the
// buttons keep their size and stay at the bottom right.

#include "KvPropertySheet.h"

class GigEVisionSheet : public KvPropertySheet {
    Q_OBJECT
public:
    static constexpr int MAXIMUM_WIDTH = 65535;
    static constexpr int MAXIMUM_HEIGHT = 660;

    explicit GigEVisionSheet(const QString& title, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialised = false;
};
