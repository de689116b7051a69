/*
 * Shows each PLC control bit three ways: a check box the user clicks to write the bit, a greyed
 * mirror of the bit as the device reports it, and a greyed mirror of the matching input. The
 * constructor reads the device once to preset the writable boxes. After that, a timer owned by the
 * page calls Poll every REFRESH_MS to refresh the mirrors, and each click goes straight to
 * OnSetValue for its own bit.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "KvDeviceUtilityDialogs.h"
#include "KvUiIds.h"

KvGPIOControlPage::KvGPIOControlPage(KvDevice& device) : m_Device(device) {
    setWindowTitle(tr("PLC Control Bits"));
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* bits = new QGroupBox(tr("PLC Control Bit status"));
    auto* bitGrid = new QGridLayout(bits);
    auto* inputs = new QGroupBox(tr("IO Block status"));
    auto* inputGrid = new QGridLayout(inputs);
    for (int n = 0; n < KV_PLC_BITS; ++n) {
        bitGrid->addWidget(new QLabel(QStringLiteral("PLC_CTRL%1").arg(n)), n, 0);
        m_pSet[n] = KvSetControlId(new QCheckBox(tr("Set value")), ID_SET_VALUE + n);
        m_pDevice[n] = KvSetControlId(new QCheckBox(tr("ZE Redeze value")), ID_DEVICE_VALUE + n);
        m_pDevice[n]->setEnabled(false);
        bitGrid->addWidget(m_pSet[n], n, 1);
        bitGrid->addWidget(m_pDevice[n], n, 2);
        inputGrid->addWidget(new QLabel(QStringLiteral("A%1").arg(n)), n, 0);
        m_pInput[n] = KvSetControlId(new QCheckBox(tr("ZE Redeze value")), ID_INPUT + n);
        m_pInput[n]->setEnabled(false);
        inputGrid->addWidget(m_pInput[n], n, 1);
        // This is connected to clicked rather than toggled, so the setChecked calls below and in
        // Poll never send a write. Because n is captured by value, each box writes only its own
        // bit.
        connect(m_pSet[n], &QCheckBox::clicked, this, [this, n] { OnSetValue(n); });
    }
    m_pBroadcast =
        KvSetControlId(new QCheckBox(tr("Broadcast requests to all ZE Redezes")), ID_BROADCAST);
    layout->addWidget(bits);
    layout->addWidget(m_pBroadcast);
    layout->addWidget(inputs);

    // A value that cannot be read counts as 0.
    KvPlcState state;
    KvReadPlcState(m_Device, state);
    for (int n = 0; n < KV_PLC_BITS; ++n) {
        // Bit n of the word sets box n: with control bits 0b0101, boxes 0 and 2 are checked.
        m_pSet[n]->setChecked((state.m_nControlBits >> n) & 1);
    }
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(REFRESH_MS);
    connect(m_pTimer, &QTimer::timeout, this, &KvGPIOControlPage::Poll);
    m_pTimer->start();
}

void KvGPIOControlPage::Poll() {
    KvPlcState state;
    if (KvReadPlcState(m_Device, state) != KvCode::OK) {
        // A failed read leaves every mirror as it was until the next tick.
        return;
    }
    for (int n = 0; n < KV_PLC_BITS; ++n) {
        m_pDevice[n]->setChecked((state.m_nControlBits >> n) & 1);
        m_pInput[n]->setChecked((state.m_nInputs >> n) & 1);
    }
}

void KvGPIOControlPage::OnSetValue(int bit) {
    // A refused write is kept in the device's error record, not shown.
    KvSetPlcBit(m_Device, bit, m_pSet[bit]->isChecked(), m_pBroadcast->isChecked());
}
