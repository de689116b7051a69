/*
 * Edits the display settings of a KvAppSettings copy on one options page. The constructor builds
 * the controls, OnInitDialog loads them from m_Edited, OnKillActive writes them back, and
 * UpdateEnabling greys out what the Enable and Fullscreen boxes make irrelevant. The vsync flag
 * picks the last check box and, through the member pointer m_pLastBoxValue, the setting that box
 * loads from and stores to, so the box and its field always match.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "KvOptionsPages.h"
#include "KvOptionsRules.h"
#include "KvUiIds.h"

namespace Id = KvOptionsId;

KvDisplayOptionsPage::KvDisplayOptionsPage(KvApp& app, KvAppSettings& edited, bool vsync)
    : KvOptionsPage(tr("Display Options"), app, edited),
      m_pLastBoxValue(vsync ? &KvAppSettings::m_bDisplayVSync
                            : &KvAppSettings::m_bBayerInterpolation) {
    auto* layout = new QVBoxLayout(this);
    auto* mode = new QGroupBox(tr("Display Mode"));
    auto* modeColumn = new QVBoxLayout(mode);
    m_pEnabled = KvSetControlId(new QCheckBox(tr("Enable Display")), Id::DISPLAY_ENABLED);
    m_pFullscreen = KvSetControlId(new QCheckBox(tr("Display fullscreen")), Id::FULLSCREEN);
    m_pAdapter = KvSetControlId(new QComboBox, Id::ADAPTER);
    m_pColourOrder = KvSetControlId(new QComboBox, Id::COLOUR_ORDER);
    m_pColourOrder->addItems({tr("Display adapter uses RGB"), tr("Display adapter uses BGR")});
    m_pLastBox = vsync
                     ? KvSetControlId(new QCheckBox(tr("Synchronize with monitor's refresh rate")),
                                      Id::DISPLAY_VSYNC)
                     : KvSetControlId(new QCheckBox(tr("Bayer Interpolation")), Id::BAYER);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pEnabled, m_pFullscreen, m_pAdapter}) {
        modeColumn->addWidget(widget);
    }
    // Only the vsync layout has captions, here and above the memory type list.
    if (vsync) {
        modeColumn->addWidget(new QLabel(tr("Color mode")));
    }
    modeColumn->addWidget(m_pColourOrder);
    modeColumn->addWidget(m_pLastBox);
    auto* memory = new QGroupBox(tr("Display memory"));
    auto* memoryColumn = new QVBoxLayout(memory);
    if (vsync) {
        memoryColumn->addWidget(new QLabel(tr("Display memory type")));
    }
    m_pMemoryType = KvSetControlId(new QComboBox, Id::MEMORY_TYPE);
    m_pMemoryType->addItems(
        {tr("Use the video memory of the display adapter"), tr("Use system memory")});
    memoryColumn->addWidget(m_pMemoryType);
    layout->addWidget(mode);
    layout->addWidget(memory);
    layout->addStretch();
    // clicked fires only on user action, so the setChecked calls in OnInitDialog do not trigger
    // it; OnInitDialog calls UpdateEnabling itself.
    connect(m_pEnabled, &QCheckBox::clicked, this, &KvDisplayOptionsPage::UpdateEnabling);
    connect(m_pFullscreen, &QCheckBox::clicked, this, &KvDisplayOptionsPage::UpdateEnabling);
}

void KvDisplayOptionsPage::OnInitDialog() {
    m_pEnabled->setChecked(m_Edited.m_bDisplayEnabled);
    m_pFullscreen->setChecked(m_Edited.m_bDisplayFullscreen);
    m_pLastBox->setChecked(m_Edited.*m_pLastBoxValue);
    m_pColourOrder->setCurrentIndex(KvColourOrderIndex(m_Edited.m_nDisplayRGBMode));
    m_pMemoryType->setCurrentIndex(KvMemoryTypeIndex(m_Edited.m_nDisplayMemoryType));
    // At least one adapter entry is offered even if no screen is reported. A stored index at or
    // past the count falls back to 0, so index 2 with two screens selects Adapter #0.
    const int count = std::max<int>(1, static_cast<int>(QGuiApplication::screens().size()));
    // An adapter that is gone (a monitor unplugged since) is not offered.
    const int adapter =
        m_Edited.m_nDisplayAdapterIndex < count ? m_Edited.m_nDisplayAdapterIndex : 0;
    m_pAdapter->clear();
    for (int i = 0; i < count; ++i) {
        m_pAdapter->addItem(tr("Adapter #%1").arg(i));
    }
    m_pAdapter->setCurrentIndex(adapter);
    UpdateEnabling();
}

void KvDisplayOptionsPage::UpdateEnabling() {
    const bool enabled = m_pEnabled->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pFullscreen, m_pColourOrder,
                                                           m_pMemoryType, m_pLastBox}) {
        widget->setEnabled(enabled);
    }
    // The adapter choice is only enabled for fullscreen display.
    m_pAdapter->setEnabled(enabled && m_pFullscreen->isChecked());
}

bool KvDisplayOptionsPage::OnKillActive() {
    m_Edited.m_bDisplayEnabled = m_pEnabled->isChecked();
    m_Edited.m_bDisplayFullscreen = m_pFullscreen->isChecked();
    m_Edited.*m_pLastBoxValue = m_pLastBox->isChecked();
    // An empty adapter list gives a currentIndex of -1, which is stored as 0.
    m_Edited.m_nDisplayAdapterIndex =
        static_cast<uint16_t>(std::max(0, m_pAdapter->currentIndex()));
    m_Edited.m_nDisplayRGBMode = KvRgbModeFromIndex(m_pColourOrder->currentIndex());
    m_Edited.m_nDisplayMemoryType = KvMemoryTypeFromIndex(m_pMemoryType->currentIndex());
    return true;
}
