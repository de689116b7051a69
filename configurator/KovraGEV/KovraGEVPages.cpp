#include "KovraGEVPages.h"

#include "CPulseGenPage.h"
#include "KvAcquisitionPage.h"
#include "KvDeviceDlg.h"
#include "KvDiagnosticPage.h"
#include "KvExternalProgramPage.h"
#include "KvFrameSavingDlg.h"
#include "KvOptionsPages.h"

// Connection, Acquisition, Image Saving, Triggering and Kovra Configurator
// (the last two only with the configurator chosen on the connection page),
// Diagnostic: each page joins this list, in its place, once it exists.
std::vector<KvPageEntry> KovraGEVPages() {
    return {
        KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
        KvMakePageEntry<KvAcquisitionPage>(KvPageRole::Acquisition),
        KvMakePageEntry<KvFrameSavingDlg>(KvPageRole::ImageSaving),
        KvMakePageEntry<CPulseGenPage>(KvPageRole::Triggering, true),
        KvMakePageEntry<KvExternalProgramPage>(KvPageRole::Configurator, true),
        KvMakePageEntry<KvDiagnosticPage>(KvPageRole::Diagnostic),
    };
}

std::vector<KvOptionsPageFactory> KovraGEVOptionsPages() {
    return KvOptionsPageList();
}
