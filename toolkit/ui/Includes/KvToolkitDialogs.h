#pragma once
// The toolkit's own dialogs and pages, registered with the dialog hook
// (KvDialogHook.h) under the names its headless libraries ask for:
//   KV_DIALOG_SELECT_DEVICE   KvDeviceFinderDialog
//   KV_DIALOG_SELECT_CAMERA   KvCameraSelectionDialog
//   KV_DIALOG_DEVICE_PAGES    a KvParameterRepositoryPage of the device's
//                             parameters, owned by the sheet
//   KV_DIALOG_CAMERA_PAGES    a KvParameterRepositoryPage of the camera's
//                             parameters, owned by the sheet
//   KV_DIALOG_CAMERA_APPLY    the page applies what it holds
//   KV_DIALOG_CAMERA_SHEET    a KvPropertySheet with the camera's pages
//                             (KvCameraInterface::AddPropertyPage), whose pages
//                             are applied through the camera's OnApply
// Parents are QWidget pointers, sheets KvPropertySheet pointers.

// Registers them; a program calls it once its QApplication exists.
void KvInstallToolkitDialogs();
