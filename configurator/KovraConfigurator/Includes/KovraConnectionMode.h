#pragma once
// The two connections the configurator's pages cannot work with: a multicast
// slave, which may not use the camera's console, and a connection through
// the GenICam node tree, which holds no camera of the family.

class DeviceSet;
class KvApp;

// Device parameter 24 reads 0.
bool KovraIsMulticastSlave(const DeviceSet& set);
// The connection page works with the GenICam node tree.
bool KovraIsGenICamChosen(const KvApp& app);
