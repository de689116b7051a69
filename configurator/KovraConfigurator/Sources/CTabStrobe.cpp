/*
 * Shows the strobe position as one value row with an Enable box, wired to the strobe enable and
 * position rows. Refresh does nothing without a camera. Otherwise it sets the row over the model's
 * limits on KovraLogRowScale, formats values with KovraMicrosecondsText, and then shows the
 * camera's values.
 */
#include "CTabStrobe.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "KovraSliderScale.h"
#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"

CTabStrobe::CTabStrobe(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    m_pStrobe = new KovraValueRow(this, ID_STROBE, QStringLiteral("Strobe Position"),
                                  QStringLiteral("Enable"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pStrobe->Group());
    layout->addStretch(1);
    ConnectRow(m_pStrobe, KovraRow::STROBE_ENABLE, KovraRow::STROBE_POSITION);
}

void CTabStrobe::Refresh() {
    if (!Camera()) {
        return;
    }
    // With limits of 1 to 50000, for example, the end labels read 1 and 50, because only the upper
    // label is divided by 1000.
    const KovraLimit limit = Page().Record().Limit(KovraRow::STROBE_POSITION);
    // The end labels read under "uSec" and "mSec".
    m_pStrobe->SetRange(
        limit.m_nMin, limit.m_nMax, KovraLogRowScale(limit.m_nMin, limit.m_nMax),
        [](int64_t us) { return QString::fromStdString(KovraMicrosecondsText(us)); },
        QString::number(limit.m_nMin), QString::number(limit.m_nMax / 1000));
    ShowRow(m_pStrobe, KovraRow::STROBE_ENABLE, KovraRow::STROBE_POSITION);
}
