/*
 * Turns a toolkit message-box request into a modal QMessageBox over the active window and returns
 * the KvID value of the button the user pressed. The caption, text, icon kind, buttons and default
 * all come from the request, and unknown icon kinds show no icon. InstallQtMessageBoxHandler
 * decides on which thread Show runs.
 */
#include "QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "KvMessageBox.h"

namespace {

int Show(const KvMessageBoxRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(request.m_sCaption.str()));
    box.setText(QString::fromStdString(request.m_sText.str()));
    switch (request.Icon()) {
    case KvMB::ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case KvMB::ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case KvMB::ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case KvMB::ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::map<QAbstractButton*, int> answers;
    const int defaultAnswer = request.DefaultButton();
    for (const int answer : request.Buttons()) {
        // Any answer other than yes, no or cancel is shown as an OK button, but answers keeps the
        // caller's own value, so that value is what comes back.
        const QMessageBox::StandardButton button = answer == KvID::YES      ? QMessageBox::Yes
                                                   : answer == KvID::NO     ? QMessageBox::No
                                                   : answer == KvID::CANCEL ? QMessageBox::Cancel
                                                                            : QMessageBox::Ok;
        QPushButton* added = box.addButton(button);
        answers[added] = answer;
        if (answer == defaultAnswer) {
            box.setDefaultButton(added);
        }
    }
    box.exec();
    const auto it = answers.find(box.clickedButton());
    // If the box closes without a listed button being clicked, clickedButton matches nothing and
    // the request's default answer is returned.
    return it == answers.end() ? defaultAnswer : it->second;
}

}  // namespace

void InstallQtMessageBoxHandler() {
    KvSetMessageBoxHandler([](const KvMessageBoxRequest& request) {
        // Show is called directly on the user-interface thread, because a blocking queued call
        // made from that thread to itself would wait forever.
        if (QThread::currentThread() == qApp->thread()) {
            return Show(request);
        }
        int answer = request.DefaultButton();
        // The lambda captures answer and request by reference. BlockingQueuedConnection makes this
        // thread wait until the user-interface thread has run it, so both locals are still alive
        // when answer is written.
        QMetaObject::invokeMethod(
            qApp, [&] { answer = Show(request); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}
