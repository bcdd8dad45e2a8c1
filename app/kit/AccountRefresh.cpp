/*
 * Runs a given read while a view is shown and the application is active. ShownWatcher turns the
 * view's show and hide events into appear and disappear, the application's state signal goes to
 * setActive, and restart decides whether a read begins.
 */
#include "app/kit/AccountRefresh.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

bool applicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Hands the view's show and hide events to its refresh.
class ShownWatcher : public QObject
{
public:
    ShownWatcher(QWidget* view, AccountRefresh* refresh) : QObject(view), m_refresh(refresh)
    {
        view->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_refresh->appear(applicationActive());
        else if (event->type() == QEvent::Hide)
            m_refresh->disappear();
        // False lets the event go on to the view, which still has to handle it.
        return false;
    }

private:
    AccountRefresh* m_refresh;
};

} // namespace

AccountRefresh::AccountRefresh(Read read, QObject* parent)
    : QObject(parent), m_read(std::move(read))
{}

void AccountRefresh::appear(bool active)
{
    m_shown = true;
    restart(active);
}

void AccountRefresh::disappear()
{
    m_shown = false;
    m_reading.cancel();
}

void AccountRefresh::setActive(bool active)
{
    // A change while hidden can be ignored, since appear is given the current state.
    if (m_shown)
        restart(active);
}

void AccountRefresh::restart(bool active)
{
    m_reading.cancel();
    if (!active)
        return;
    m_reading.start([this](Cancellation cancellation) { return m_read(cancellation); });
}

void refreshesAccount(QWidget* view, AccountRefresh::Read read)
{
    // Both objects are children of the view and go with it, which also ends the connection below.
    auto* refresh = new AccountRefresh(std::move(read), view);
    new ShownWatcher(view, refresh);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, refresh,
                     [refresh](Qt::ApplicationState state) {
                         refresh->setActive(state == Qt::ApplicationActive);
                     });
    // A view already on screen has no show event coming, so its first read starts here.
    if (view->isVisible())
        refresh->appear(applicationActive());
}
