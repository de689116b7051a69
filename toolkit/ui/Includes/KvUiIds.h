#pragma once
// How the controls and commands of every window of the suite are named, so
// that code and tests reach them by the numbers the programs have always
// used:
//
//   a control (button, edit, check box, combo, list, ...) with id N has the
//   object name "ctlN", for example "ctl1036" for a page's Start button;
//   a command (menu item, accelerator) with id N is a QAction whose object
//   name is "cmdN", for example "cmd57600" for File > New, and whose property
//   "kvCommandId" holds N.
//
// Ids are unique within one dialog or page, as they always were; texts,
// orders and enabling rules are the windows' own.

#include <QAction>
#include <QString>
#include <QWidget>

inline constexpr const char* KV_COMMAND_ID_PROPERTY = "kvCommandId";

inline QString KvControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}
inline QString KvCommandName(int id) {
    return QStringLiteral("cmd%1").arg(id);
}

// Names the widget after its id and returns it, for one-line construction.
template <typename W>
W* KvSetControlId(W* widget, int id) {
    widget->setObjectName(KvControlName(id));
    return widget;
}

inline QAction* KvSetCommandId(QAction* action, int id) {
    action->setObjectName(KvCommandName(id));
    action->setProperty(KV_COMMAND_ID_PROPERTY, id);
    return action;
}
// The command id of an action; 0 when it has none.
inline int KvCommandId(const QAction* action) {
    return action ? action->property(KV_COMMAND_ID_PROPERTY).toInt() : 0;
}

// The control with that id below root (root itself included), or null.
template <typename W = QWidget>
W* KvFindControl(QWidget* root, int id) {
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == KvControlName(id)) {
        return qobject_cast<W*>(root);
    }
    return root->findChild<W*>(KvControlName(id));
}
// The command with that id below root, or null.
inline QAction* KvFindCommand(QWidget* root, int id) {
    return root ? root->findChild<QAction*>(KvCommandName(id)) : nullptr;
}
