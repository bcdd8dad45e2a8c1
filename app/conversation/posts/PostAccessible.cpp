/*
 * Presents a post to assistive tools as read-only text, asking the widget anew on each call so
 * that no copy can go stale. Selection, caret and character geometry are answered with neutral
 * values.
 */
#include "app/conversation/posts/PostAccessible.h"

#include "app/conversation/posts/PostViewWidget.h"

#include <algorithm>

PostAccessible::PostAccessible(PostViewWidget* post) : QAccessibleWidget(post, QAccessible::Section)
{}

void* PostAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is a second base class, so its address can differ from this object's; the
    // cast has to happen before the pointer becomes a void*.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString PostAccessible::shown() const
{
    return static_cast<const PostViewWidget*>(widget())->shownText();
}

QString PostAccessible::text(QAccessible::Text kind) const
{
    // A name set explicitly on the widget wins over the role title.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const PostViewWidget*>(widget())->view().roleTitle();
    return QAccessibleWidget::text(kind);
}

void PostAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
}

int PostAccessible::selectionCount() const
{
    return 0;
}

void PostAccessible::addSelection(int, int)
{}

void PostAccessible::removeSelection(int)
{}

void PostAccessible::setSelection(int, int, int)
{}

int PostAccessible::cursorPosition() const
{
    return 0;
}

void PostAccessible::setCursorPosition(int)
{}

QString PostAccessible::text(int startOffset, int endOffset) const
{
    const QString whole = shown();
    // The start is clamped first because it is the lower bound for the end. With 10 characters,
    // (4, -1) gives the last six and (8, 3) gives an empty string.
    startOffset = std::clamp(startOffset, 0, int(whole.size()));
    endOffset =
        endOffset < 0 ? int(whole.size()) : std::clamp(endOffset, startOffset, int(whole.size()));
    return whole.mid(startOffset, endOffset - startOffset);
}

int PostAccessible::characterCount() const
{
    return int(shown().size());
}

QRect PostAccessible::characterRect(int) const
{
    return {};
}

int PostAccessible::offsetAtPoint(const QPoint&) const
{
    // -1 means that no character lies at the point.
    return -1;
}

void PostAccessible::scrollToSubstring(int, int)
{}

QString PostAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
