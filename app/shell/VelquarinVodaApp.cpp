#include "app/shell/VelquarinVodaApp.h"

#include "app/kit/ApplicationPalette.h"
#include "app/kit/BringForward.h"
#include "app/kit/Symbol.h"
#include "app/shell/AccountView.h"
#include "app/shell/AppIcon.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuitSignals.h"
#include "app/shell/SchemePalette.h"
#include "app/shell/ScreenAreas.h"
#include "app/thismac/QuitFlow.h"
#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacMenu.h"
#include "app/thismac/ThisMacMenuWidget.h"
#include "app/thismac/ThisMacView.h"
#include "app/thismac/ThisMacViewWidget.h"
#include "client/async/TaskSlot.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <functional>

namespace {

QString mainId()
{
    return QStringLiteral("main");
}

QString thisMacId()
{
    return QStringLiteral("this-mac");
}

std::unique_ptr<QWidget> thisMacWindow(ThisMac& mac, const QPalette& desktop)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(thisMacId());
    window->setWindowTitle(QStringLiteral("This Computer"));
    window->setWindowIcon(appIcon());
    window->resize(620, 640);
    window->setMinimumSize(520, 480);
    // This window follows the desktop whatever the appearance setting says.
    window->setPalette(schemePalette(std::nullopt, desktop));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ThisMacView(mac, window.get());
    layout->addWidget(new ThisMacViewWidget(*view, window.get()));
    return window;
}

// Calls `then` once, after `window` has first been drawn.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget& window, std::function<void()> then)
        : QObject(&window), m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            watched->removeEventFilter(this);
            // Posted at low priority, so the drawing under way and whatever it queues come
            // first: the X server then takes the drawn window before the work that follows.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        return false;
    }

    void customEvent(QEvent*) override
    {
        m_then();
        deleteLater();
    }

private:
    std::function<void()> m_then;
};

} // namespace

VelquarinVodaApp::VelquarinVodaApp(AccountServices services, ThisMacServices hosting,
                                   QObject* parent)
    : QObject(parent), m_preferences(services.preferences), m_desktop(QApplication::palette()),
      m_root(new AccountView(services, this)), m_mac(new ThisMac(hosting, this)),
      m_quit(new QuitFlow(*m_mac, hosting.quitAlert, this)),
      m_menuModel(new ThisMacMenu(*m_mac, this)),
      m_menu(std::make_unique<ThisMacMenuWidget>(*m_menuModel)), m_tray(new QSystemTrayIcon(this)),
      m_trayAvailable(hosting.trayAvailable)
{
    if (!m_trayAvailable)
        m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable;
    registerScreenAreas(
        m_screens, [this] { applyAppearance(); }, &services.sharedItems);
    // Closing every window leaves the tray icon and the running work.
    QApplication::setQuitOnLastWindowClosed(false);
    m_tray->setToolTip(QStringLiteral("Velquarin Voda"));
    m_tray->setContextMenu(m_menu.get());
    // The tray's menu follows the desktop, as the This Computer window does.
    m_menu->setPalette(schemePalette(std::nullopt, m_desktop));
    connect(m_menuModel, &ThisMacMenu::changed, this, &VelquarinVodaApp::showTrayIcon);
    connect(m_menuModel, &ThisMacMenu::openThisMac, this, [this] { openWindow(thisMacId()); });
    connect(m_menuModel, &ThisMacMenu::quitRequested, this, &VelquarinVodaApp::requestQuit);
    // The session manager ending the desktop session goes through the same quit.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { requestQuit(); });
    // Clicking the icon brings the chats window back; its menu is the tray's context menu.
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    openWindow(mainId());
            });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &VelquarinVodaApp::applicationStateChanged);
    qApp->installEventFilter(this);
}

VelquarinVodaApp::~VelquarinVodaApp()
{
    // The windows draw the root view, so they go first.
    m_main.reset();
    m_thisMacWindow.reset();
    setApplicationPalette(m_desktop);
}

QWidget* VelquarinVodaApp::window(const QString& id) const
{
    if (id == mainId())
        return m_main.get();
    if (id == thisMacId())
        return m_thisMacWindow.get();
    return nullptr;
}

void VelquarinVodaApp::openWindow(const QString& id, const QString& activationToken)
{
    if (id == mainId() && !m_main) {
        // Before the window is made, so that it is born in its scheme.
        applyAppearance();
        m_main = std::make_unique<MainWindow>(*m_root, m_screens);
        // Its seven sizes are drawn and sent to the X server once the window has been drawn.
        new AfterFirstPaint(*m_main, [window = m_main.get()] { window->setWindowIcon(appIcon()); });
        connect(m_main.get(), &MainWindow::openThisMac, this, [this] { openWindow(thisMacId()); });
        connect(m_main.get(), &MainWindow::quit, this, &VelquarinVodaApp::requestQuit);
        // Asked at each close, so a tray that came or went since the start counts.
        m_main->setInTray([this] { return showTray(); });
    } else if (id == thisMacId() && !m_thisMacWindow) {
        m_thisMacWindow = thisMacWindow(*m_mac, m_desktop);
        auto* quit = new QAction(QStringLiteral("Quit Velquarin Voda"), m_thisMacWindow.get());
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        m_thisMacWindow->addAction(quit);
        connect(quit, &QAction::triggered, this, &VelquarinVodaApp::requestQuit);
    }
    if (QWidget* shown = window(id))
        bringForward(*shown, activationToken);
}

void VelquarinVodaApp::start()
{
    // The saved sign-in decides the first screen, so its lookup in the secret store is asked
    // for first, and the window is built while it runs.
    runDetached(m_root->start(), QStringLiteral("The restore of the saved sign-in"));
    // Hosting starts at launch, before any window asks for it.
    runDetached(m_mac->start(), QStringLiteral("This computer's launch"));
    openWindow(mainId());
    runDetached(m_root->setActive(QGuiApplication::applicationState() == Qt::ApplicationActive),
                QStringLiteral("The application's activation"));
    // The tray's theme icon and its desktop queries wait until the window has been drawn.
    new AfterFirstPaint(*m_main, [this] { showTray(); });
}

bool VelquarinVodaApp::showTray()
{
    showTrayIcon();
    const bool available = m_trayAvailable();
    if (available)
        m_tray->show();
    return available;
}

QCoro::Task<void> VelquarinVodaApp::quit()
{
    QPointer<VelquarinVodaApp> self(this);
    const bool end = co_await m_quit->run();
    if (self && end)
        Q_EMIT quitReady();
}

void VelquarinVodaApp::requestQuit()
{
    runDetached(quit(), QStringLiteral("The quit"));
}

int VelquarinVodaApp::exec()
{
    QuitSignals quitSignals;
    connect(&quitSignals, &QuitSignals::requested, this, &VelquarinVodaApp::requestQuit);
    // The loop ends without closing the windows first: the main window stays open in the task
    // bar where there is no tray, and asks the desktop whether there is one, which may not
    // answer.
    const QMetaObject::Connection end = connect(
        this, &VelquarinVodaApp::quitReady, qApp, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    const int status = QApplication::exec();
    disconnect(end);
    return status;
}

bool VelquarinVodaApp::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop's quit (the session manager's at log-out, for one) comes as this event, which
    // would close the windows and end the loop without shutting the host down.
    if (event->type() == QEvent::Quit && watched == qApp) {
        requestQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void VelquarinVodaApp::showTrayIcon()
{
    // Drawn on the desktop's panel: in the desktop's colours, as the tray's menu is.
    m_tray->setIcon(symbol(m_menuModel->icon(), *m_menu));
}

void VelquarinVodaApp::open(const QList<QUrl>& urls, const QString& activationToken)
{
    for (const QUrl& url : urls)
        m_root->open(url);
    openWindow(mainId(), activationToken);
}

void VelquarinVodaApp::applyAppearance()
{
    // Given to the whole application, so that widgets made before they are put into the window,
    // and those drawn by a style sheet, take it too; the windows that follow the desktop hold
    // the desktop's palette of their own.
    setApplicationPalette(schemePalette(Appearance::scheme(m_preferences), m_desktop));
}

void VelquarinVodaApp::applicationStateChanged(Qt::ApplicationState state)
{
    runDetached(m_root->setActive(state == Qt::ApplicationActive),
                QStringLiteral("The application's activation"));
}
