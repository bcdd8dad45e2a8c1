#pragma once

class QString;
class QWidget;
class SheetHost;

// Shows `page`, a screen without a way out of its own, in a sheet over `parent` under a bar
// with `title` and "Done" (named `doneName`), which leaves the sheet unless the page holds it:
// every sheet can be left by the mouse as by Escape.
SheetHost* presentWithDone(QWidget* page, const QString& title, const QString& doneName,
                           QWidget* parent);
