#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// The form that creates an account. It closes only after the people list has reloaded; a
// refusal or failure keeps it open with the fields as typed.
class AdminNewUser : public QObject
{
    Q_OBJECT

public:
    using Created = std::function<QCoro::Task<void>()>;

    AdminNewUser(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                 Created created, QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }

    QString name;
    QString email;
    QString password;
    bool admin = false;

    // Ends once the account is created and the list reloaded, or once it failed.
    QCoro::Task<void> create();

Q_SIGNALS:
    // The account exists and the list shows it: the sheet closes.
    void finished();

private:
    AdminPage* m_page;
    Created m_created;
};
