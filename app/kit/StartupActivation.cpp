/*
 * Talks to the window manager over Qt's own xcb connection. activate() reads the time from the
 * startup id, finds the root window and sends two things there: a request to activate the window,
 * then the message that the launch has finished. The atom and root lookups each wait for the
 * server's answer, while the sends are only queued until a flush.
 */
#include "app/kit/StartupActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // xcb allocates replies with malloc, so free() releases them. A failed request gives a null
    // reply, which becomes the none atom.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A value of a startup message, quoted where it holds a space, a quote or a backslash.
QByteArray quoted(const QByteArray& value)
{
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\'))
        return value;
    QByteArray escaped = value;
    // Backslashes go first, or the ones added before quotes would be doubled: a "b" becomes "a
    // \"b\"".
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + escaped + '"';
}

// Startup messages go to the root window in pieces of 20 bytes, the first of another type.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t from,
                        const QByteArray& text)
{
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    // The closing zero byte ends the message and is sent as well: 40 bytes of text make 41, so
    // three events.
    const QByteArray message = text + '\0';
    for (qsizetype offset = 0; offset < message.size(); offset += 20) {
        // Zeroed for each piece, so the bytes after a short last piece are zero.
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = from;
        event.type = offset == 0 ? begin : more;
        const QByteArray piece = message.mid(offset, 20);
        std::memcpy(event.data.data8, piece.constData(), size_t(piece.size()));
        // The mask delivers the event to clients that listen for property changes on the root
        // window.
        xcb_send_event(connection, false, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

} // namespace

namespace StartupActivation {

std::optional<quint32> time(const QString& startupId)
{
    // The last mark counts, since the text before it may hold one too: "a_TIME5_TIME123" gives
    // 123.
    const qsizetype mark = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (mark < 0)
        return std::nullopt;
    bool number = false;
    // All that follows the five characters of the mark must be one number that fits 32 bits;
    // "_TIME12x", "_TIME" and "_TIME4294967296" give none.
    const quint32 value = startupId.mid(mark + 5).toUInt(&number);
    if (!number)
        return std::nullopt;
    return value;
}

bool activate(QWidget& window, const QString& startupId)
{
    // Null when Qt runs on a platform other than X11, so it is tested before its connection is
    // asked for.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const std::optional<quint32> when = time(startupId);
    if (!x11 || !x11->connection() || !when || !window.isVisible())
        return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = rootOf(connection, id);
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atom(connection, "_NET_ACTIVE_WINDOW");
    // From an application, at the time of the person's action.
    event.data.data32[0] = 1;
    event.data.data32[1] = *when;
    // The window manager is the client that holds substructure redirection on the root, so this
    // mask brings the request to it.
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    sendStartupMessage(connection, root, id, "remove: ID=" + quoted(startupId.toUtf8()));
    // Without the flush the last queued events could wait in the client's buffer until something
    // else is sent.
    xcb_flush(connection);
    return true;
}

} // namespace StartupActivation
