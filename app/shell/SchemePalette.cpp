/*
 * Builds a window's palette in two steps: a base, which is one of two fixed colour sets or the
 * desktop's own palette, and then the application's tint over it. The order matters, since the
 * placeholder and link colours are worked out from the palette as it stands after the base is
 * chosen. Both sets name the same roles, so a role added to one belongs in the other as well.
 */
#include "app/shell/SchemePalette.h"

#include "app/kit/Look.h"
#include "app/kit/Tone.h"

namespace {

// Roles not named here keep what a default-constructed QPalette gives them.
QPalette light()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf7));
    palette.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf0, 0xf3));
    palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfd));
    palette.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xe4, 0xe4, 0xe8));
    palette.setColor(QPalette::Mid, QColor(0xc4, 0xc4, 0xca));
    palette.setColor(QPalette::Dark, QColor(0xa0, 0xa0, 0xa6));
    palette.setColor(QPalette::Shadow, QColor(0x60, 0x60, 0x66));
    // setColor() without a group writes all colour groups, so the disabled colours have to follow
    // the general ones or they would be overwritten. They are the normal text colour at alpha
    // 0x60, which is 96 of 255 or about 38 percent, and so fade towards whatever background they
    // are drawn on.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x1d, 0x1d, 0x1f, 0x60));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f, 0x60));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f, 0x60));
    return palette;
}

// In this set the surfaces above the window, such as Base and Button, are lighter than it.
QPalette dark()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x21));
    palette.setColor(QPalette::WindowText, QColor(0xec, 0xec, 0xee));
    palette.setColor(QPalette::Base, QColor(0x28, 0x28, 0x2c));
    palette.setColor(QPalette::AlternateBase, QColor(0x2e, 0x2e, 0x33));
    palette.setColor(QPalette::Text, QColor(0xec, 0xec, 0xee));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xec, 0xec, 0xee));
    palette.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x3a));
    palette.setColor(QPalette::ToolTipText, QColor(0xec, 0xec, 0xee));
    palette.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4e));
    palette.setColor(QPalette::Midlight, QColor(0x3c, 0x3c, 0x42));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2e));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xec, 0xec, 0xee, 0x60));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xec, 0xec, 0xee, 0x60));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xec, 0xec, 0xee, 0x60));
    return palette;
}

} // namespace

QPalette schemePalette(std::optional<Appearance::Scheme> scheme, const QPalette& desktop)
{
    // With no scheme chosen this copy stays the base, and the caller's palette is left unchanged.
    QPalette palette = desktop;
    if (scheme)
        palette = *scheme == Appearance::Scheme::dark ? dark() : light();
    // The tint goes over every base and into all colour groups, so a selection looks the same in
    // an inactive window.
    palette.setColor(QPalette::Highlight, Look::indigo());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Placeholders and links read as the kit's secondary and accent text do, in any scheme.
    palette.setColor(QPalette::PlaceholderText, toneColor(Tone::secondary, palette));
    // Visited links get the same colour, so following a link does not change its look.
    palette.setColor(QPalette::Link, toneColor(Tone::accent, palette));
    palette.setColor(QPalette::LinkVisited, toneColor(Tone::accent, palette));
    // Every colour counts as set, so that a window given this palette keeps all of it whatever
    // the application's palette is.
    palette.setResolveMask(~QPalette::ResolveMask(0));
    return palette;
}
