#include "app/shell/MainWindow.h"

#include "app/kit/SheetHost.h"
#include "app/shell/AccountViewWidget.h"

#include <QCloseEvent>
#include <QMenuBar>

MainWindow::MainWindow(AccountView& view, const ScreenRegistry& screens, QWidget* parent)
    : QMainWindow(parent), m_content(new AccountViewWidget(view, screens, this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Velquarin Voda"));
    setMinimumSize(720, 520);
    // Within the screen's available area, as a sheet is: a large font scale makes the standard
    // size larger than the screen.
    resize(SheetHost::fitted(QSize(1040, 730), this));
    setCentralWidget(m_content);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* quit = file->addAction(QStringLiteral("Quit Velquarin Voda"));
    quit->setObjectName(QStringLiteral("quit"));
    // Ctrl+Q whatever key scheme the desktop's theme follows (Qt's Quit has none in some).
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    QAction* thisMac = window->addAction(QStringLiteral("This Computer"));
    thisMac->setObjectName(QStringLiteral("open-this-mac-window"));
    thisMac->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    connect(quit, &QAction::triggered, this, &MainWindow::quit);
    connect(thisMac, &QAction::triggered, this, &MainWindow::openThisMac);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager's frame is known only once it has put the window in one: then the
    // window is fitted again, its title bar in the room too.
    if (!m_fittedInFrame && isVisible() && frameGeometry() != geometry()) {
        m_fittedInFrame = true;
        resize(SheetHost::fitted(size(), this));
    }
}

void MainWindow::setInTray(std::function<bool()> inTray)
{
    m_inTray = std::move(inTray);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_inTray && m_inTray()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Hidden with no icon in a tray, the running application could not be reached again.
    event->ignore();
    showMinimized();
}
