/*
 * Turns the server's user listing into records and the two text lines of a row. Nothing is cached
 * here: users() reads the AdminPage's current data on each call, and usersChanged repeats that
 * page's dataChanged signal.
 */
#include "app/admin/AdminUsers.h"

#include "app/admin/AdminPage.h"
#include "app/kit/Composed.h"
#include "app/kit/Words.h"
#include "client/actions/AdminRead.h"

AdminUsers::AdminUsers(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                       QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this))
{
    connect(m_page, &AdminPage::dataChanged, this, &AdminUsers::usersChanged);
}

QList<Record> AdminUsers::users() const
{
    // The server's order is kept; no sorting happens here.
    return m_page->data().records(QStringLiteral("users"));
}

QCoro::Task<void> AdminUsers::load(bool keeping)
{
    return m_page->load(AdminRead::users(), keeping);
}

QString AdminUsers::name(const Record& user)
{
    const QString name = user.text(QStringLiteral("name"));
    return name.isEmpty() ? user.text(QStringLiteral("email")) : name;
}

QString AdminUsers::line(const Record& user)
{
    // A record without a chat count reads as "0 chats". The "Disabled" mark is put in front
    // afterwards, so the rest of the line is the same for both states.
    const QString line =
        composed(QStringLiteral("%1 \u00b7 %2 chats \u00b7 joined %3"),
                 {user.text(QStringLiteral("email")),
                  QString::number(user.number(QStringLiteral("chatCount")).value_or(0)),
                  Words::date(user.text(QStringLiteral("createdAt")))});
    return user.flag(QStringLiteral("disabled")) ? QStringLiteral("Disabled \u00b7 ") + line : line;
}
