#pragma once
// The two connections the configurator's pages cannot work with: a multicast
// slave, which may not use the camera's console, and a connection through
// the GenICam node tree, which holds no camera of the family; and the camera
// of the family the pages and dialogs work on.

class DeviceSet;
class KvApp;
class VarkelKovra;

// Device parameter 24 reads 0.
bool KovraIsMulticastSlave(const DeviceSet& set);
// The connection page works with the GenICam node tree.
bool KovraIsGenICamChosen(const KvApp& app);
// The application's camera when it is one of the family; else null.
VarkelKovra* KovraCurrentCamera(const KvApp& app);
