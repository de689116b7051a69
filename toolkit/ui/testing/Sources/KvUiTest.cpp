/*
 * Drives widgets in tests as a user would. Controls are found by id, and disabled or read-only
 * ones are refused. The event loop is polled until a condition holds. KvWhenModal arms a timer
 * before the code under test opens a dialog, and that dialog's own exec loop fires it.
 * KvPickDevice combines typing, polling and clicking inside such a callback.
 */
#include "KvUiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "KvDeviceFinderDialog.h"

// The condition is tested first, so one that already holds returns at once. Each round processes
// events for up to 20 ms and sleeps 2 ms, so the deadline can be overshot by one round.
bool KvPumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadline.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void KvPumpEvents() {
    // Twice: a posted command often posts the next one.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool KvClick(QWidget* root, int id) {
    auto* button = KvFindControl<QAbstractButton>(root, id);
    if (!button || !button->isEnabled()) {
        return false;
    }
    button->click();
    return true;
}

bool KvType(QWidget* root, int id, const QString& text) {
    auto* edit = KvFindControl<QLineEdit>(root, id);
    if (!edit || !edit->isEnabled() || edit->isReadOnly()) {
        return false;
    }
    // Selecting all makes insert replace the whole text rather than add to it.
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);  // emits textEdited, as typing does
    return true;
}

bool KvTrigger(QWidget* root, int commandId) {
    QAction* action = KvFindCommand(root, commandId);
    if (!action || !action->isEnabled()) {
        return false;
    }
    action->trigger();
    return true;
}

bool KvIsEnabled(QWidget* root, int id) {
    QWidget* control = KvFindControl(root, id);
    return control && control->isEnabled();
}

void KvWhenModal(std::function<void(QDialog*)> action, std::chrono::milliseconds deadline) {
    // Polls from the event loop the dialog's exec() runs.
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, deadline] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before the action runs, because the action may run an event loop itself
            // (KvPickDevice does), where a live timer would fire again on the same dialog.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        } else if (clock->elapsed() > deadline.count()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

bool KvPickDevice(QDialog* dialog, const QString& ip, bool typeAddress) {
    using D = KvDeviceFinderDialog;
    auto* finder = qobject_cast<D*>(dialog);
    auto* list = KvFindControl<QTreeWidget>(dialog, D::ID_LIST);
    // Rejecting ends the dialog's exec so the code under test returns instead of waiting in it.
    if (!finder || !list || (typeAddress && !KvType(dialog, D::ID_ADDRESS, ip))) {
        dialog->reject();
        return false;
    }
    QTreeWidgetItem* found = nullptr;
    KvPumpUntil([&] {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // Column 1 holds the address; without a break, the last matching row is the one
            // chosen.
            if (list->topLevelItem(i)->text(1) == ip) {
                found = list->topLevelItem(i);
            }
        }
        // A device that was not serving yet when it was asked is asked
        // again, as a user would press the button again.
        if (!found && !finder->IsSearching()) {
            // A new search starts only once the previous one has ended.
            typeAddress ? finder->SearchAddress() : finder->SearchByBroadcast();
        }
        return found != nullptr;
    });
    if (!found) {
        dialog->reject();
        return false;
    }
    list->setCurrentItem(found);
    // Id 1 is the dialog's OK button, and it stays disabled until a device is current; this
    // returns false if the click cannot happen.
    return KvClick(dialog, 1);
}
