#pragma once

#include <QObject>

// Windows opened over another (sheets, dialogs, menus) take the palette of the window they are
// opened over, so a dialog of a window that follows the desktop follows the desktop too, and
// one of the main window takes its scheme. One at a time, for the application's life.
class PaletteReach : public QObject
{
public:
    explicit PaletteReach(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
