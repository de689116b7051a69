/*
 * Queries on the current connection: whether the device reports CONTROL 0, whether the connection
 * page has GenICam selected, and the current camera when it is a VarkelKovra.
 */
#include "KovraConnectionMode.h"

#include "DeviceSet.h"
#include "KvApp.h"
#include "KvDevice.h"
#include "KvDeviceDlg.h"
#include "VarkelKovra.h"

bool KovraIsMulticastSlave(const DeviceSet& set) {
    const KvDevice* device = set.GetDevice();
    // Starts non-zero so that a failed read is never taken as control 0.
    int64_t control = 1;
    return device && device->GetParameter(KvDeviceParam::CONTROL, control) == KvCode::OK &&
           control == 0;
}

bool KovraIsGenICamChosen(const KvApp& app) {
    const auto* connection = dynamic_cast<const KvDeviceDlg*>(app.GetPage(KvPageRole::Connection));
    return connection && connection->IsGenICamSelected();
}

VarkelKovra* KovraCurrentCamera(const KvApp& app) {
    const DeviceSet* set = app.GetDeviceSet();
    return set ? dynamic_cast<VarkelKovra*>(set->camera()) : nullptr;
}
