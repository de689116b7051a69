#pragma once
// Texts between the toolkit (KvString, UTF-8) and Qt (QString).

#include <QString>

#include "KvString.h"

inline QString KvToQString(const KvString& text) {
    return QString::fromStdString(text.str());
}

inline KvString KvFromQString(const QString& text) {
    return KvString(text.toStdString());
}
