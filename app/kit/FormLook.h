#pragma once

#include "app/kit/SectionBox.h"
#include "app/kit/SelectableText.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFontMetrics;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The pieces the form pages are drawn from: grouped sections and labels. Server text is never
// rich text, so every label shows plain text, wrapped to the page's width (turn word wrap off
// for one line cut with "…"); nothing here ever widens a page.
namespace FormLook {

// A section with its header (none when empty); its rows go into `rows`.
SectionBox* section(const QString& header, QBoxLayout*& rows);
QLabel* plain(const QString& text, QWidget* parent = nullptr);
QLabel* secondary(const QString& text);
QLabel* caption(const QString& text);
QLabel* orange(const QString& text);
QLabel* red(const QString& text);
// Plain text the person can select and copy.
SelectableText* selectable(const QString& text);
SelectableText* monospaced(const QString& text, qreal scale);
// Text for a button, check box, tab, menu item or section title shown as written: a lone "&"
// there marks a shortcut.
QString asWritten(QString text);
// A control's text held as written (asWritten) and cut with "…" to `room` pixels when longer.
QString fitted(const QString& held, const QFontMetrics& metrics, int room);
// The width `control`, a control of the style's `type`, leaves its text at its present width:
// what the style draws around a content (frame, padding, indicator) is measured, not guessed, so
// that a control as wide as its text asks shows it whole under any style or style sheet;
// `besides` (an icon) is taken off too.
int textRoom(const QWidget& control, QStyle::ContentsType type, const QStyleOption& option,
             int besides = 0);
// A control's preferred size no wider than its least width and `characters` more: its text is
// cut rather than widening its page.
QSize capped(QSize hint, int least, const QFontMetrics& metrics, int characters);
// How wide the longest of `lines` is laid out in `font`, in fractions of a pixel rounded up and
// with `margin` more, and no wider than `characters` average characters.
int naturalWidth(const QStringList& lines, const QFont& font, qreal margin, int characters);
// A tooltip showing `text` as written, wrapped: a tooltip that looks like markup is drawn as
// rich text.
QString tip(const QString& text);
// A push button found by `objectName`, with its symbol in front when one is named; its text is
// shown as written, cut with "…" rather than widening its page.
QPushButton* button(const QString& objectName, const QString& text, const QString& symbolName = {});
// A check box whose text is shown as written, cut with "…" rather than widening its page.
QCheckBox* checkBox(const QString& objectName, const QString& text);
// A drop-down whose choices may be server text: its width is its own, a long choice is cut with
// "…" in it, and the list it opens is as wide as the longest choice.
QComboBox* picker(const QString& objectName = {});
// Removes every item of the layout; its widgets go once control returns to the event loop.
void clear(QLayout* layout);

} // namespace FormLook
