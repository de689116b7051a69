#include "KovraGEVPages.h"

#include "KvDeviceDlg.h"
#include "KvFrameSavingDlg.h"

// Connection, Acquisition, Image Saving, Triggering and Kovra Configurator
// (the last two only with the configurator chosen on the connection page),
// Diagnostic: each page joins this list, in its place, once it exists.
std::vector<KvPageEntry> KovraGEVPages() {
    return {
        KvMakePageEntry<KvDeviceDlg>(KvPageRole::Connection),
        KvMakePageEntry<KvFrameSavingDlg>(KvPageRole::ImageSaving),
    };
}
