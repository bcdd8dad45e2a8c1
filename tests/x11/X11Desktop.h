#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>
#include <xcb/xcb.h>

// The test's X server and its window manager (tests/support/with-window-manager), seen through
// a connection of the test's own, as a panel or a launcher sees them.
class X11Desktop
{
public:
    X11Desktop();
    ~X11Desktop();

    bool connected() const { return m_connection && !xcb_connection_has_error(m_connection); }
    // Whether a window manager has said it manages the screen.
    bool managed();
    // The process of the window the window manager has made active; 0 when none is.
    qint64 activeProcess();
    // Asks for `window` as a pager does on the person's click: granted whatever the time.
    void activateAsPager(quint32 window);
    // The person presses and lets go of a key (Shift) in the window that has the focus.
    void pressKey();
    // The server's time now, which a launcher stamps a start with as the person's action.
    quint32 now();
    // The startup notification messages sent to the screen since this connection was made.
    QList<QByteArray> startupMessages();

private:
    xcb_atom_t atom(const char* name);
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type);
    void readEvents(xcb_generic_event_t* event);

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_clock = XCB_WINDOW_NONE;
    QByteArray m_pending;
    QList<QByteArray> m_messages;
    std::optional<quint32> m_time;
};
