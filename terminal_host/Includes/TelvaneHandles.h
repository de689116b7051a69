#pragma once
// What window and icon handles are between the host and its plug-ins: both
// sides are Qt programs in one process, so a window handle is a QWidget and an
// icon handle a QIcon allocated by the side that hands it over. A menu command
// the host forwards to a view's window arrives as a TelvaneCommandEvent.

#include <QEvent>
#include <QIcon>
#include <QWidget>
#include <memory>

#include "TelvaneInterfaces.h"

inline QWidget* TelvaneWidget(HWND handle) {
    return reinterpret_cast<QWidget*>(handle);
}

inline HWND TelvaneHandle(QWidget* widget) {
    return reinterpret_cast<HWND>(widget);
}

// A new icon handle; whoever receives it destroys it with TelvaneTakeIcon.
inline HICON TelvaneNewIcon(const QIcon& icon) {
    return reinterpret_cast<HICON>(new QIcon(icon));
}

inline QIcon TelvaneTakeIcon(HICON handle) {
    const std::unique_ptr<QIcon> icon(reinterpret_cast<QIcon*>(handle));
    return icon ? *icon : QIcon();
}

class TelvaneCommandEvent : public QEvent {
public:
    static constexpr QEvent::Type TYPE = static_cast<QEvent::Type>(QEvent::User + 0x111);
    explicit TelvaneCommandEvent(unsigned int commandId) : QEvent(TYPE), m_nId(commandId) {}
    unsigned int CommandId() const { return m_nId; }

private:
    unsigned int m_nId;
};
