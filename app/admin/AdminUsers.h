#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// The people who can sign in to the server, in the server's order; each opens its person page
// and "Add user" opens the form for a new account. Reloads after every change made there.
class AdminUsers : public QObject
{
    Q_OBJECT

public:
    AdminUsers(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
               QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }
    QList<Record> users() const;

    // A fresh load clears the problem line first; a keeping one (after a change) leaves it.
    QCoro::Task<void> load(bool keeping);

    // The first line of a row: the name, or the e-mail when there is none.
    static QString name(const Record& user);
    // The second line: "Disabled · " when disabled, the e-mail, the chat count and when the
    // person joined.
    static QString line(const Record& user);

Q_SIGNALS:
    void usersChanged();

private:
    AdminPage* m_page;
};
