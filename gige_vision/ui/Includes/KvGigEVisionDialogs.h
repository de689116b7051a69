#pragma once
// The GigE Vision device's dialogs, registered with the toolkit's dialog hook
// (KvDialogHook.h) under the names the device asks for:
//   KV_DIALOG_GIGE_SHEET   GigEVisionSheet with the "GenICam Explorer" page
//                          (GenICamTab) on the device's node map; behind the
//                          service unlock also the toolkit device's own pages,
//                          the first of them with the device's software
//                          parameters. 0 for OK, 1 for Cancel.
//   KV_DIALOG_GENICAM_XML  GenICamXMLDlg, which sets the chosen source on the
//                          device. 0 for OK, 1 for Cancel.
// The request's object is the KvGigEVisionDevice, its parent a QWidget or null.
//
// The service unlock: the integer KV_GIGE_UNLOCK_KEY in the unnamed section of
// the program's settings (KvOpenSettings with the application's name) equal to
// KV_GIGE_UNLOCK_CODE.

#include <cstdint>

inline constexpr const char* KV_GIGE_UNLOCK_KEY = "Answer to life, universe and everything";
inline constexpr int64_t KV_GIGE_UNLOCK_CODE = 42;

// Registers them; a program calls it once its QApplication exists, beside
// KvInstallToolkitDialogs (which gives the toolkit device its pages).
void KvInstallGigEVisionDialogs();
