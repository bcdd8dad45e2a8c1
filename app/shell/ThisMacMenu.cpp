/*
 * Builds a menu in two parts: status lines above a divider, which are thrown away and rebuilt
 * whenever the controller reports a change, and fixed entries below it, which only pass their
 * clicks on as signals. The controller is held by reference, so it must outlive the menu.
 */
#include "app/shell/ThisMacMenu.h"

#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacSummary.h"

ThisMacMenu::ThisMacMenu(const ThisMac& mac, QWidget* parent) : QMenu(parent), m_mac(mac)
{
    setObjectName(QStringLiteral("this-mac-menu"));
    m_divider = addSeparator();
    QAction* open = addAction(QStringLiteral("Open This Mac\u2026"));
    open->setObjectName(QStringLiteral("open-this-mac"));
    addSeparator();
    QAction* quit = addAction(QStringLiteral("Quit Velquarin Voda"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(open, &QAction::triggered, this, &ThisMacMenu::openThisMac);
    connect(quit, &QAction::triggered, this, &ThisMacMenu::quit);
    connect(&mac, &ThisMac::stateChanged, this, &ThisMacMenu::showStatus);
    connect(&mac, &ThisMac::statusChanged, this, &ThisMacMenu::showStatus);
    // Fills in the first lines without waiting for a signal; the divider they are inserted before
    // must exist by now.
    showStatus();
}

void ThisMacMenu::showStatus()
{
    // Deleting an action also takes it out of the menu.
    qDeleteAll(m_status);
    m_status.clear();
    const QStringList lines = thisMacSummary(m_mac);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A menu reads "&" as a shortcut mark; device names come from the server.
        auto* line = new QAction(QString(lines.at(i)).replace(u'&', QStringLiteral("&&")), this);
        line->setObjectName(QStringLiteral("this-mac-status-%1").arg(i));
        line->setEnabled(false);
        insertAction(m_divider, line);
        m_status.append(line);
    }
}
