#pragma once
// The wait cursor for the life of the object, around work that makes the user
// wait (connecting, applying settings to a camera).

#include <QApplication>

class KvWaitCursor {
public:
    KvWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~KvWaitCursor() { QApplication::restoreOverrideCursor(); }
    KvWaitCursor(const KvWaitCursor&) = delete;
    KvWaitCursor& operator=(const KvWaitCursor&) = delete;
};
