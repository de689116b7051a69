#pragma once
// Every control carries its dialog identifier as object name, "ctl" and the
// decimal number, so that code and tests reach it the way the dialog
// resources name it.

#include <QString>
#include <QWidget>

template <class Widget>
Widget* WithControlId(Widget* widget, int id) {
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}
