#pragma once
// The windows of the capture driver for a program with a Qt event loop: its
// configuration dialog (resource 100, "Quenlo RD7040-CL Configuration") and
// the file dialogs the driver asks the host for. The driver itself stays
// headless and reaches them through the toolkit's dialog hook, which this
// library answers once installed.

// Registers the answers to the driver's dialog 100 and to the host's file
// dialogs with the toolkit's dialog hook, and takes them away again.
void CaptaluvoInstallUi();
void CaptaluvoRemoveUi();
