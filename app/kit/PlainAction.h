#pragma once

class QAction;
class QMenu;
class QString;
class QTabBar;

// Server text (a name, an e-mail address, a model) on a menu entry or a tab, shown as written:
// "&" is no shortcut, a tab character no shortcut column and a line break no second line. A text
// wider than a menu or a tab should grow is cut with "…" and shown whole in its tooltip.

// A new entry of `menu` showing `text`.
QAction* addPlainAction(QMenu& menu, const QString& text);
// `action` shows `text`, in whatever menu it is.
void setPlainText(QAction& action, const QString& text);
// A new tab of `bar` showing `text`; its index.
int addPlainTab(QTabBar& bar, const QString& text);
