#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;
struct Change;

// Who may use one restricted group of models, person by person: the premium models (which cost
// money, with a monthly limit) or the verified ones. Administrators and disabled accounts are
// listed but cannot be switched.
class AdminModelAccess : public QObject
{
    Q_OBJECT

public:
    enum class Group
    {
        premium,
        verified,
    };

    AdminModelAccess(Group group, std::shared_ptr<VudiAPI> api,
                     std::shared_ptr<AdminAccount> account, QObject* parent = nullptr);

    Group group() const { return m_group; }
    AdminPage& page() const { return *m_page; }
    QString title() const;

    QCoro::Task<void> load();
    QList<Record> people() const;
    // The premium page's "Default monthly limit".
    QString monthlyLimit() const;

    QString name(const Record& person) const;
    QString caption(const Record& person) const;
    bool on(const Record& person) const;
    static bool switchable(const Record& person);
    // Writes one person and reloads the whole list.
    QCoro::Task<void> setAccess(Record person, bool on);

private:
    Change read() const;

    Group m_group;
    AdminPage* m_page;
};
