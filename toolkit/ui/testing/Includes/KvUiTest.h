#pragma once
// Support for widget tests on Qt's offscreen platform, for every library
// with windows: controls found by their ids (KvUiIds.h), clicked and typed
// into as a user would, modal dialogs answered while the code under test
// waits in them, and the event loop run until a condition holds. Message
// boxes are answered through KvMessageBoxRecorder.
//
// Link KvUiTestMain into the test executable: its main starts a QApplication
// on the offscreen platform (unless QT_QPA_PLATFORM names another) and runs
// the tests.
//
// Waiting is always for a condition, with a deadline generous enough for a
// busy machine; a deadline reached is a failure, never a result.

#include <QDialog>
#include <QString>
#include <chrono>
#include <functional>

#include "KvUiIds.h"

class QAbstractButton;

inline constexpr std::chrono::milliseconds KV_UI_DEADLINE{30000};

// Runs the event loop until the condition holds (true) or the deadline passes
// (false).
bool KvPumpUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = KV_UI_DEADLINE);
// Runs what is already posted (queued calls, posted commands, timers due).
void KvPumpEvents();

// Clicks the enabled button with that id below root; false when there is no
// such button or it is disabled (a user could not click it either).
bool KvClick(QWidget* root, int id);
// Puts the text into the edit with that id as typing would (textEdited runs).
bool KvType(QWidget* root, int id, const QString& text);
// Triggers the enabled command with that id below root.
bool KvTrigger(QWidget* root, int commandId);
// Whether the control exists and is enabled.
bool KvIsEnabled(QWidget* root, int id);

// In the device finder's detection dialog: types the address and asks it
// (or, without typeAddress, broadcasts), again until the device is listed,
// chooses it and ends the dialog with OK (or Cancel when it never answered:
// false).
bool KvPickDevice(QDialog* finderDialog, const QString& ip, bool typeAddress = true);

// Runs action on the next modal dialog that opens, once it is shown; the
// action usually ends it (accept, reject, a click). Returns at once: the
// dialog is expected to open from code that runs after this call.
void KvWhenModal(std::function<void(QDialog*)> action,
                 std::chrono::milliseconds deadline = KV_UI_DEADLINE);
