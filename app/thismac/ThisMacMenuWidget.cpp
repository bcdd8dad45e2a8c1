/*
 * Builds the fixed entries once and replaces the status lines above the divider whenever the model
 * reports a change. The first showStatus must come after the divider and the stop entry exist,
 * because it uses both.
 */
#include "app/thismac/ThisMacMenuWidget.h"

#include "app/kit/PlainAction.h"
#include "app/thismac/ThisMacMenu.h"

ThisMacMenuWidget::ThisMacMenuWidget(ThisMacMenu& menu, QWidget* parent)
    : QMenu(parent), m_menu(menu)
{
    setObjectName(QStringLiteral("this-mac-menu"));
    m_divider = addSeparator();
    m_stopAll = addAction(QStringLiteral("Stop all work"));
    m_stopAll->setObjectName(QStringLiteral("stop-all-work"));
    QAction* open = addAction(QStringLiteral("Open This Computer\u2026"));
    open->setObjectName(QStringLiteral("open-this-mac"));
    addSeparator();
    QAction* quit = addAction(QStringLiteral("Quit Velquarin Voda"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(m_stopAll, &QAction::triggered, &menu, &ThisMacMenu::stopAll);
    connect(open, &QAction::triggered, &menu, &ThisMacMenu::open);
    connect(quit, &QAction::triggered, &menu, &ThisMacMenu::quit);
    connect(&menu, &ThisMacMenu::changed, this, &ThisMacMenuWidget::showStatus);
    showStatus();
}

void ThisMacMenuWidget::showStatus()
{
    // A deleted QAction removes itself from the menu, so only the list of now dangling pointers is
    // left to clear.
    qDeleteAll(m_status);
    m_status.clear();
    const QStringList lines = m_menu.lines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Device names come from the server.
        auto* line = new QAction(this);
        setPlainText(*line, lines.at(i));
        line->setObjectName(QStringLiteral("this-mac-status-%1").arg(i));
        line->setEnabled(false);
        // Inserting before the divider keeps the order: lines A and B end up as A, B, divider.
        insertAction(m_divider, line);
        m_status.append(line);
    }
    m_stopAll->setEnabled(m_menu.canStopAll());
}
