/*
 * Talks to the X server over its own xcb connection, so a test can read the desktop's state and
 * act on it from outside the program. Questions about the window manager are blocking property
 * reads on the root window, while requests and key presses are queued and then flushed. Events are
 * read only inside now() and startupMessages(), and both hand them to readEvents(), which keeps
 * the clock stamp and the startup messages, so neither call loses what the other needs.
 */
#include "tests/x11/X11Desktop.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xtest.h>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free rather than delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

X11Desktop::X11Desktop() : m_connection(xcb_connect(nullptr, nullptr))
{
    // Without a connection there is no setup to read a screen from; both windows stay
    // XCB_WINDOW_NONE.
    if (!connected())
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    // Startup messages are sent to the root window for those who watch its properties.
    const uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &watched);
    m_clock = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_clock, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                      &watched);
    xcb_flush(m_connection);
}

X11Desktop::~X11Desktop()
{
    xcb_disconnect(m_connection);
}

bool X11Desktop::managed()
{
    return !property(m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty();
}

qint64 X11Desktop::activeProcess()
{
    const QByteArray active = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // Covers a missing property, one of another type and a failed request, all of which property()
    // gives as empty.
    if (active.size() < 4)
        return 0;
    xcb_window_t window = 0;
    std::memcpy(&window, active.constData(), sizeof window);
    // If the active window is 0 (none), the server answers with an error, property() gives nothing
    // and the result is 0.
    const QByteArray pid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.size() < 4)
        return 0;
    quint32 process = 0;
    std::memcpy(&process, pid.constData(), sizeof process);
    return process;
}

void X11Desktop::activateAsPager(quint32 window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;
    event.data.data32[1] = now();
    xcb_send_event(m_connection, false, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

void X11Desktop::pressKey()
{
    // The left Shift key of the server's standard keymap.
    constexpr uint8_t shift = 50;
    // The release must follow the press, or the server would go on holding Shift down.
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)})
        xcb_test_fake_input(m_connection, type, shift, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

quint32 X11Desktop::now()
{
    // A change to a property of one's own window comes back stamped with the server's time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_clock, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(m_connection);
    // Drops the stamp of an earlier call, which would otherwise end the loop at once with an old
    // time.
    m_time.reset();
    while (!m_time) {
        xcb_generic_event_t* event = xcb_wait_for_event(m_connection);
        // A null event means the connection has failed, so no stamp can come any more.
        if (!event)
            return 0;
        readEvents(event);
    }
    return *m_time;
}

QList<QByteArray> X11Desktop::startupMessages()
{
    // Polling doesn't wait: a message still on its way shows up in a later call, which returns the
    // earlier ones again too.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        readEvents(event);
    return m_messages;
}

void X11Desktop::readEvents(xcb_generic_event_t* event)
{
    const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> held(event, &std::free);
    // The top bit marks events made by a client's send request: 161 & 0x7f gives 33,
    // XCB_CLIENT_MESSAGE.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // The root window's property changes arrive here as well and must not pass for the
        // clock's.
        if (change->window == m_clock)
            m_time = change->time;
        return;
    }
    if (type != XCB_CLIENT_MESSAGE)
        return;
    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (message->type == atom("_NET_STARTUP_INFO_BEGIN"))
        m_pending.clear();
    else if (message->type != atom("_NET_STARTUP_INFO"))
        return;
    // A message comes in pieces of 20 bytes and ends at its first zero byte.
    const QByteArray piece(reinterpret_cast<const char*>(message->data.data8), 20);
    const qsizetype end = piece.indexOf('\0');
    // A text of 45 bytes comes as 20, 20 and 5 before the zero; one of 40 needs a third piece with
    // the zero first, which adds nothing but ends it.
    m_pending += piece.left(end < 0 ? 20 : end);
    if (end >= 0)
        m_messages.append(std::exchange(m_pending, {}));
}

xcb_atom_t X11Desktop::atom(const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, false, uint16_t(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray X11Desktop::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection,
                               xcb_get_property(m_connection, false, window, name, type, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply)
        return {};
    // Copies the bytes, since the reply is freed on return. The length asked for counts units of
    // four bytes, so at most 4096 bytes come back.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}
