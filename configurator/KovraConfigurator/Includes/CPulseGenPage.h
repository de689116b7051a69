#pragma once
// The "Triggering" page: the CC pulse generator and the external trigger's
// delay, each on its tab. It works on a camera of the family through the
// camera's own operations, or, when the connection holds no such camera, on
// the device's I/O blocks directly.

#include <memory>

#include "CameraLinkGigE.h"
#include "KvAppPage.h"

class CETDelayDlg;
class CPulseGenDlg;
class KovraTimingTarget;
class QTabWidget;

class CPulseGenPage : public KvAppPage {
    Q_OBJECT
public:
    static constexpr int ID_TABS = 1450;

    explicit CPulseGenPage(KvApp& app);
    ~CPulseGenPage() override;

    bool OnSetActive() override;
    void OnDeviceSetChanged() override;

    CPulseGenDlg* PulseGenerator() const { return m_pPulseGen; }
    // The delay panel the current GPIO program asks for.
    CETDelayDlg* Delay() const { return m_pDelay; }

private:
    void ShowFailure(const QString& text);

    CameraLinkGigE m_Writer;
    std::unique_ptr<KovraTimingTarget> m_pTarget;
    QTabWidget* m_pTabs = nullptr;
    CPulseGenDlg* m_pPulseGen = nullptr;
    CETDelayDlg* m_pDelay = nullptr;
};
