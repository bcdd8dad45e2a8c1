// A seat for a headless wlroots compositor, which has no input devices of its own: a virtual
// pointer and keyboard that stay while this program runs, so that clients bind and receive
// them, and the activation tokens a launcher asks the compositor for. Reads one command a line
// on standard input and answers each on standard output once the compositor has taken it:
//   size W H        the output layout's extent in logical pixels (1400 900 at first)
//   move X Y        the pointer to that place of the layout
//   click           a left click where the pointer is
//   key COMBO       a key with its modifiers, such as "Escape" or "ctrl+shift+n"
//   token           a new activation token, answered "token TOKEN"
// Anything else, or a key the keymap lacks, is answered "error ...".
#include "virtual-keyboard-unstable-v1.h"
#include "wlr-virtual-pointer-unstable-v1.h"
#include "xdg-activation-v1.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// What the registry announced. A null member means the compositor does not offer it; main()
// insists on all but `activation`.
struct Globals
{
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    xdg_activation_v1* activation = nullptr;
};

// Runs once for each global during main()'s first roundtrip.
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    // The first seat announced is kept; later ones are passed over.
    if (!std::strcmp(interface, wl_seat_interface.name) && !globals->seat)
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (!std::strcmp(interface, xdg_activation_v1_interface.name))
        globals->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

// Globals that go away are ignored, but libwayland needs a handler for each event it delivers.
void removed(void*, wl_registry*, uint32_t)
{}

const wl_registry_listener registryListener = {announced, removed};

// The time stamp for input events: 12 s and 345000000 ns give 12345. Cut to 32 bits, it wraps
// after about 49.7 days.
uint32_t milliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The event's string is gone once the handler returns, so it is copied into the std::string given
// as listener data.
void tokenDone(void* data, xdg_activation_token_v1*, const char* token)
{
    *static_cast<std::string*>(data) = token;
}

const xdg_activation_token_v1_listener tokenListener = {tokenDone};

// Owns the virtual devices and the keymap that turns key names into codes. The same keymap is sent
// to the compositor, so both sides agree on what a code means. The Wayland objects last until the
// process ends, which keeps the devices present for clients.
class Seat
{
public:
    Seat(wl_display* display, const Globals& globals)
        : m_display(display), m_globals(globals),
          m_pointer(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers,
                                                                           globals.seat)),
          m_keyboard(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards,
                                                                             globals.seat)),
          m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
    {
        // A fixed US layout, so that a key name gives the same code whatever the machine's own
        // settings.
        xkb_rule_names names = {};
        names.layout = "us";
        m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The size counts the terminating null, which is part of the text format's mapping.
        const size_t size = std::strlen(text) + 1;
        const int file = memfd_create("keymap", MFD_CLOEXEC);
        if (write(file, text, size) == ssize_t(size))
            zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                           uint32_t(size));
        // libwayland duplicates the descriptor when the request is made, so this one can be closed
        // before the request is sent.
        close(file);
        std::free(text);
        // The compositor has the devices and the keymap before main() says "ready"; a key sent
        // without a keymap would be a protocol error.
        wl_display_roundtrip(m_display);
    }

    // Runs one command line; returns its answer.
    std::string run(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "size") {
            words >> m_width >> m_height;
        } else if (command == "move") {
            unsigned x = 0;
            unsigned y = 0;
            words >> x >> y;
            // The place is a fraction of the extent: 700 450 in 1400 900 is the middle, whatever
            // the output's scale.
            zwlr_virtual_pointer_v1_motion_absolute(m_pointer, milliseconds(), x, y, m_width,
                                                    m_height);
            // A frame marks the events before it as one group, which clients wait for before
            // acting.
            zwlr_virtual_pointer_v1_frame(m_pointer);
        } else if (command == "click") {
            // Press, then release, each in its own frame and taken by the compositor before the
            // next.
            for (const uint32_t state : {1u, 0u}) {
                zwlr_virtual_pointer_v1_button(m_pointer, milliseconds(), BTN_LEFT, state);
                zwlr_virtual_pointer_v1_frame(m_pointer);
                wl_display_roundtrip(m_display);
            }
        } else if (command == "key") {
            std::string combo;
            words >> combo;
            if (!press(combo))
                return "error no key " + combo;
        } else if (command == "token") {
            // token() makes its own roundtrips, so the one below is not needed.
            return "token " + token();
        } else {
            return "error unknown command " + command;
        }
        // Requests are only queued until here; after the roundtrip the compositor has handled
        // them, which is what "ok" tells the reader.
        wl_display_roundtrip(m_display);
        return "ok " + line;
    }

private:
    // Modifiers and key are looked up before anything is sent, so a combo with an unknown name
    // leaves the keyboard untouched.
    bool press(const std::string& combo)
    {
        // "ctrl+shift+n" gives three parts: the last is the key, those before it are modifiers.
        std::vector<std::string> parts;
        std::istringstream pieces(combo);
        for (std::string part; std::getline(pieces, part, '+');)
            parts.push_back(part);
        if (parts.empty())
            return false;
        uint32_t modifiers = 0;
        for (size_t index = 0; index + 1 < parts.size(); ++index) {
            const std::string& part = parts[index];
            // Other names go to the keymap as they are, so its own modifier names, such as "Mod4",
            // work too.
            const char* name = part == "ctrl"    ? XKB_MOD_NAME_CTRL
                               : part == "shift" ? XKB_MOD_NAME_SHIFT
                               : part == "alt"   ? XKB_MOD_NAME_ALT
                                                 : part.c_str();
            const xkb_mod_index_t modifier = xkb_keymap_mod_get_index(m_keymap, name);
            if (modifier == XKB_MOD_INVALID)
                return false;
            // The mask has one bit per modifier index: Shift at 0 and Control at 2 give 1 + 4 = 5.
            modifiers |= 1u << modifier;
        }
        const xkb_keycode_t code = keycode(parts.back());
        if (!code)
            return false;
        // The modifier state is sent explicitly, with no key events for the modifiers themselves,
        // and must arrive before the key.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, modifiers, 0, 0, 0);
        wl_display_roundtrip(m_display);
        // Evdev codes are the keymap's codes less 8.
        for (const uint32_t state : {1u, 0u})
            zwp_virtual_keyboard_v1_key(m_keyboard, milliseconds(), code - 8, state);
        wl_display_roundtrip(m_display);
        // Without this the modifiers would stay held for the next key or click. The roundtrip in
        // run() delivers it.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
        return true;
    }

    // The key whose first level gives the named symbol.
    xkb_keycode_t keycode(const std::string& name) const
    {
        // Case does not matter, so "escape" and "Escape" name the same key.
        const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        if (wanted == XKB_KEY_NoSymbol)
            return 0;
        const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
        // The lowest matching code wins, and 0 means no key was found.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= last; ++code) {
            const xkb_keysym_t* symbols = nullptr;
            // Only the unshifted level of the first layout is searched: "exclam", which needs
            // Shift on a US keyboard, is not found.
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &symbols);
            for (int index = 0; index < count; ++index) {
                // Both sides are lowered, so "N" finds the n key; it does not add Shift.
                if (xkb_keysym_to_lower(symbols[index]) == xkb_keysym_to_lower(wanted))
                    return code;
            }
        }
        return 0;
    }

    std::string token()
    {
        if (!m_globals.activation)
            return {};
        std::string token;
        xdg_activation_token_v1* request =
            xdg_activation_v1_get_activation_token(m_globals.activation);
        xdg_activation_token_v1_add_listener(request, &tokenListener, &token);
        xdg_activation_token_v1_commit(request);
        // Each roundtrip dispatches events, and tokenDone() fills the string. A broken connection
        // ends the loop with the token still empty.
        while (token.empty() && wl_display_roundtrip(m_display) >= 0) {
        }
        // The request stays while this client runs: a compositor may drop the tokens of objects
        // gone.
        return token;
    }

    wl_display* m_display;
    // A reference, so the Globals must outlive the seat; main() declares them first.
    const Globals& m_globals;
    zwlr_virtual_pointer_v1* m_pointer;
    zwp_virtual_keyboard_v1* m_keyboard;
    xkb_context* m_context;
    xkb_keymap* m_keymap = nullptr;
    // The extent that moves are measured against, until a "size" command changes it.
    unsigned m_width = 1400;
    unsigned m_height = 900;
};

} // namespace

// Connects, collects the globals, then serves commands until standard input ends. A failed start
// exits with 1 and never prints "ready".
int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::cerr << "wayland-seat: no Wayland display\n";
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    // The compositor announces its present globals before it answers this roundtrip, so the check
    // below sees them.
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.pointers || !globals.keyboards) {
        std::cerr << "wayland-seat: the compositor offers no virtual pointer or keyboard\n";
        return 1;
    }
    Seat seat(display, globals);
    // std::endl flushes, here and after each answer; a reader on a pipe would otherwise wait for
    // text still in the buffer.
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);)
        std::cout << seat.run(line) << std::endl;
    return wl_display_get_error(display) ? 1 : 0;
}
