#pragma once
// The configurator's setting panels in their tab order: the tabs above the
// status line, then the tabs of the common strip below it. Every model gets
// every panel; what a model lacks is greyed on the panel itself.

#include <QString>
#include <vector>

class KovraPanel;
class KvExternalProgramPage;

struct KovraPanelTab {
    QString m_sCaption;
    KovraPanel* m_pPanel;
    bool m_bCommonStrip;  // in the strip's tab control below the status line
};

// Makes the panels, without parents; the page puts them in their tab controls.
std::vector<KovraPanelTab> KovraMakePanelTabs(KvExternalProgramPage& page);
