/*
 * Builds the common strip under the page's panels: a status line with the frame rate and exposure
 * texts above a tab control for the common panels. The page writes the status texts through the
 * setters and reads them back through the getters; the widget keeps no values of its own.
 */
#include "CCommonCntrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "KvUiIds.h"

CCommonCntrl::CCommonCntrl(QWidget* parent) : QWidget(parent) {
    // The "XXXX" texts stand until the page first writes a status.
    m_pSpeed =
        KvSetControlId(new QLabel(QStringLiteral("Frame Rate: XXXX fps"), this), ID_SPEED_TEXT);
    m_pExposure =
        KvSetControlId(new QLabel(QStringLiteral("Exposure: XXXX msec"), this), ID_EXPOSURE_TEXT);
    m_pTabs = KvSetControlId(new QTabWidget(this), ID_TABS);
    m_pTabs->setUsesScrollButtons(false);
    auto* status = new QHBoxLayout;
    status->addWidget(m_pSpeed);
    status->addWidget(m_pExposure);
    status->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(status);
    layout->addWidget(m_pTabs);
    // Shown once a common panel joins it.
    m_pTabs->setVisible(false);
}

void CCommonCntrl::SetSpeedText(const QString& text) {
    m_pSpeed->setText(text);
}

void CCommonCntrl::SetExposureText(const QString& text) {
    m_pExposure->setText(text);
}

QString CCommonCntrl::SpeedText() const {
    return m_pSpeed->text();
}

QString CCommonCntrl::ExposureText() const {
    return m_pExposure->text();
}
