/*
 * Shows toolkit message-box requests with QMessageBox and registers this as the message-box
 * handler. Each requested answer becomes a button named after its answer id, so the clicked button
 * maps back to that id even when several ids share a button type. A request from another thread
 * runs on the application's thread while the caller waits for the answer.
 */
#include "KvQtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "KvMessageBox.h"
#include "KvUiIds.h"

namespace {

QMessageBox::Icon IconOf(uint32_t icon) {
    switch (icon) {
        case KvMB::ICONERROR:
            return QMessageBox::Critical;
        case KvMB::ICONWARNING:
            return QMessageBox::Warning;
        case KvMB::ICONQUESTION:
            return QMessageBox::Question;
        case KvMB::ICONINFORMATION:
            return QMessageBox::Information;
        default:
            // Any other icon value shows no icon.
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
        case KvID::CANCEL:
            return QMessageBox::Cancel;
        case KvID::YES:
            return QMessageBox::Yes;
        case KvID::NO:
            return QMessageBox::No;
        default:
            // Every other answer, OK among them, shows as an Ok button, and the button's name
            // still carries the real id.
            return QMessageBox::Ok;
    }
}

int ShowOnThisThread(const KvMessageBoxRequest& request) {
    const QString caption = request.m_sCaption.IsEmpty()
                                ? QApplication::applicationName()
                                : QString::fromStdString(request.m_sCaption.str());
    QMessageBox box(IconOf(request.Icon()), caption, QString::fromStdString(request.m_sText.str()),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const int defaultAnswer = request.DefaultButton();
    for (const int answer : request.Buttons()) {
        QPushButton* button = box.addButton(ButtonOf(answer));
        button->setObjectName(KvControlName(answer));
        if (answer == defaultAnswer) {
            box.setDefaultButton(button);
        }
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked) {
        // Closed with Escape or the close box: Cancel where there is one.
        return box.escapeButton() ? KvID::CANCEL : defaultAnswer;
    }
    for (const int answer : request.Buttons()) {
        if (clicked->objectName() == KvControlName(answer)) {
            return answer;
        }
    }
    return defaultAnswer;
}

int Show(const KvMessageBoxRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on its thread, the box opens directly.
    if (!app || QThread::currentThread() == app->thread()) {
        return ShowOnThisThread(request);
    }
    int answer = request.DefaultButton();
    // BlockingQueuedConnection holds this thread until the box closes, which is why answer and
    // request may be captured by reference.
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnThisThread(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

void KvInstallQtMessageBox() {
    KvSetMessageBoxHandler(Show);
}
