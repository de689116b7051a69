#include "KovraPanelTabs.h"

#include "CDefectMap.h"
#include "CTabAOI.h"
#include "CTabExposure.h"
#include "CTabIris.h"
#include "CTabMisc.h"
#include "CTabPixFormat.h"
#include "CTabStrobe.h"
#include "CTabTmprt.h"
#include "CTabTrigger.h"
#include "CTabVidAmpl.h"
#include "CTabWorkspace.h"
#include "KvExternalProgramPage.h"

std::vector<KovraPanelTab> KovraMakePanelTabs(KvExternalProgramPage& page) {
    auto* misc = new CTabMisc(page);
    // The camera's list of defective pixels, read when asked for.
    QObject::connect(misc, &CTabMisc::DefectMapRequested, &page,
                     [&page] { CDefectMap::Open(page.App(), &page); });
    // The trigger settings have a tab of their own after the camera's image
    // and exposure tabs.
    return {{QStringLiteral("AOI"), new CTabAOI(page), false},
            {QStringLiteral("Video Amp"), new CTabVidAmpl(page), false},
            {QStringLiteral("Exposure"), new CTabExposure(page), false},
            {QStringLiteral("Strobe"), new CTabStrobe(page), false},
            {QStringLiteral("Auto Iris"), new CTabIris(page), false},
            {QStringLiteral("Trigger"), new CTabTrigger(page), false},
            {QStringLiteral("Pixel Format"), new CTabPixFormat(page), true},
            {QStringLiteral("Temperature"), new CTabTmprt(page), true},
            {QStringLiteral("Workspace"), new CTabWorkspace(page), true},
            {QStringLiteral("Miscellaneous"), misc, true}};
}
