#include "app/shell/ThisMacMenu.h"

#include "app/shell/ThisMacView.h"

ThisMacMenu::ThisMacMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("this-mac-menu"));
    QAction* status = addAction(ThisMacView::notHosting());
    status->setEnabled(false);
    addSeparator();
    QAction* open = addAction(QStringLiteral("Open This Mac\u2026"));
    open->setObjectName(QStringLiteral("open-this-mac"));
    addSeparator();
    QAction* quit = addAction(QStringLiteral("Quit Velquarin Voda"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(open, &QAction::triggered, this, &ThisMacMenu::openThisMac);
    connect(quit, &QAction::triggered, this, &ThisMacMenu::quit);
}
