/*
 * Builds a tab holding one value row for the auto-iris level, with a spin box and an enable
 * caption, and keeps it in step with the camera. The constructor wires the row to the enable and
 * level rows. Refresh does nothing without a camera; otherwise it rescales the row to the model's
 * limits and then shows the camera's values.
 */
#include "CTabIris.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "KovraValueRow.h"
#include "KvExternalProgramPage.h"

CTabIris::CTabIris(KvExternalProgramPage& page, QWidget* parent) : KovraPanel(page, parent) {
    m_pIris = new KovraValueRow(this, ID_IRIS, QStringLiteral("Auto Iris Level"),
                                QStringLiteral("Auto Iris Enable"));
    m_pIris->AddSpin();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pIris->Group());
    layout->addStretch(1);
    ConnectRow(m_pIris, KovraRow::AUTO_IRIS_ENABLE, KovraRow::AUTO_IRIS_LEVEL);
}

void CTabIris::Refresh() {
    if (!Camera()) {
        return;
    }
    const KovraLimit limit = Page().Record().Limit(KovraRow::AUTO_IRIS_LEVEL);
    // The range comes first so that ShowRow puts the camera's level on a row already scaled to
    // this model's limits. Plain numbers serve as the end labels, and no value formatter is given.
    m_pIris->SetRange(limit.m_nMin, limit.m_nMax,
                      KovraLinearRowScale(limit.m_nMin, limit.m_nMax, 16), nullptr,
                      QString::number(limit.m_nMin), QString::number(limit.m_nMax));
    ShowRow(m_pIris, KovraRow::AUTO_IRIS_ENABLE, KovraRow::AUTO_IRIS_LEVEL);
}
