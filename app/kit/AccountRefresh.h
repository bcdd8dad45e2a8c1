#pragma once

#include "client/async/TaskSlot.h"

#include <QObject>
#include <functional>
#include <qcorotask.h>

class QWidget;

// Reads the signed-in account again whenever a view comes into view while the application is
// active, and on every return of the application to active. A view going away, or the
// application changing state, cancels the read in flight.
class AccountRefresh : public QObject
{
    Q_OBJECT

public:
    using Read = std::function<QCoro::Task<void>(Cancellation)>;

    explicit AccountRefresh(Read read, QObject* parent = nullptr);

    // The view came into view; `active` is the application's state at that moment.
    void appear(bool active);
    void disappear();
    // The application's state changed; only counts while the view is shown.
    void setActive(bool active);

private:
    void restart(bool active);

    Read m_read;
    TaskSlot m_reading{QStringLiteral("The account refresh")};
    bool m_shown = false;
};

// Applies the refresh to `view`: its show and hide events and the application's state drive it.
void refreshesAccount(QWidget* view, AccountRefresh::Read read);
