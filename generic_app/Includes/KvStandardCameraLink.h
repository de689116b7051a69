#pragma once
// "Standard CameraLink Camera": the camera kind of medium mode, a Camera Link
// camera in medium configuration of which nothing is known but what the
// user sets (no console, no model). Tessary registers it with the camera
// registry by name only, so that no device's identification ever chooses it.

// Registers the kind once; later calls do nothing.
void KvRegisterStandardCameraLink();
