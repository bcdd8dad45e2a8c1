#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// The server's own research notebook connection: its address and key (edited on the web), the
// switch that lends it to people without their own, a connection test and its project routes.
class AdminVantry : public QObject
{
    Q_OBJECT

public:
    AdminVantry(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }

    QCoro::Task<void> load();
    QString address() const;
    QString key() const;
    bool enabled() const;
    // The server's note on the connection, shown in red; empty without one.
    QString message() const;
    // Slug and name of each route.
    QList<QPair<QString, QString>> routes() const;

    QCoro::Task<void> setEnabled(bool on);
    // Leaves the loaded data as they are.
    QCoro::Task<void> test();

private:
    Record settings() const;

    AdminPage* m_page;
};
