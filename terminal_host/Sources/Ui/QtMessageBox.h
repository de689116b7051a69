#pragma once
// Shows the toolkit's message boxes as QMessageBox. Until the shared Qt
// toolkit library provides its own, the program installs this one at start.
// A box asked for on another thread is shown on the user-interface thread,
// which the caller waits for.
void InstallQtMessageBoxHandler();
