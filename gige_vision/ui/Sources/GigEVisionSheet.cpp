#include "GigEVisionSheet.h"

#include <algorithm>

GigEVisionSheet::GigEVisionSheet(const QString& title, QWidget* parent)
    : KvPropertySheet(title, parent) {
    setSizeGripEnabled(true);
}

void GigEVisionSheet::showEvent(QShowEvent* event) {
    KvPropertySheet::showEvent(event);
    if (!m_bInitialised) {
        m_bInitialised = true;
        setMinimumSize(size());
        // A sheet that opens taller (large fonts) keeps its own height as the
        // limit rather than one below its minimum.
        setMaximumSize(MAXIMUM_WIDTH, std::max(MAXIMUM_HEIGHT, height()));
    }
}
