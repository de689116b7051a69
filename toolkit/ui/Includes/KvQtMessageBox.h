#pragma once
// The message-box service of the Qt programs: KvMessageBox shows a
// QMessageBox with the style's buttons, icon and default button. An empty
// caption shows the application's name (QApplication::applicationName), the
// program title every box of a program carries. The buttons are named by their
// answers (KvUiIds.h: "ctl1" OK, "ctl2" Cancel, "ctl6" Yes, "ctl7" No).
//
// A box asked for from another thread is shown on the thread of the user
// interface while the asking thread waits for the answer.

// Installs the service (tests install KvMessageBoxRecorder on top of it).
void KvInstallQtMessageBox();
