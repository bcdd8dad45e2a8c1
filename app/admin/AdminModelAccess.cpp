/*
 * Serves the premium and the verified page with one class, where m_group picks the request, the
 * flag and the wording. load() fills the page's data, and the getters work out their results from
 * it or from the person passed in. setAccess() sends one person's change together with the group's
 * own read, so that the list is fetched again afterwards. Nothing is changed locally.
 */
#include "app/admin/AdminModelAccess.h"

#include "app/admin/AdminPage.h"
#include "app/kit/Dollars.h"
#include "client/actions/AdminAction.h"
#include "client/actions/AdminRead.h"

#include <QLocale>

AdminModelAccess::AdminModelAccess(Group group, std::shared_ptr<VudiAPI> api,
                                   std::shared_ptr<AdminAccount> account, QObject* parent)
    : QObject(parent), m_group(group),
      m_page(new AdminPage(std::move(api), std::move(account), this))
{}

QString AdminModelAccess::title() const
{
    return m_group == Group::premium ? QStringLiteral("Premium models")
                                     : QStringLiteral("Verified models");
}

Change AdminModelAccess::read() const
{
    return m_group == Group::premium ? AdminRead::premium() : AdminRead::verified();
}

QCoro::Task<void> AdminModelAccess::load()
{
    // Hands on the page's task as it is; with no await here, this object is not touched after the
    // load.
    return m_page->load(read(), false);
}

QList<Record> AdminModelAccess::people() const
{
    return m_page->data().records(QStringLiteral("users"));
}

QString AdminModelAccess::monthlyLimit() const
{
    // The limit is stored in cents, so 2500 becomes 25.0 dollars. A missing limit shows as zero.
    return dollars(double(m_page->data().number(QStringLiteral("userLimitCents")).value_or(0)) /
                   100.0);
}

QString AdminModelAccess::name(const Record& person) const
{
    const QString name = person.text(QStringLiteral("name"));
    // A person without a name is shown by email address.
    return name.isEmpty() ? person.text(QStringLiteral("email")) : name;
}

QString AdminModelAccess::caption(const Record& person) const
{
    if (m_group == Group::verified) {
        // Input and output count together: 1200 and 300 give 1500, written with the digit grouping
        // of the user's locale. A missing count adds 0.
        const qint64 tokens = person.number(QStringLiteral("inputTokens")).value_or(0) +
                              person.number(QStringLiteral("outputTokens")).value_or(0);
        return QLocale().toString(tokens) + QStringLiteral(" tokens this month");
    }
    // Usage is stored in millionths of a dollar, so 1500000 becomes 1.5 dollars.
    QString caption =
        dollars(double(person.number(QStringLiteral("usedMicros")).value_or(0)) / 1'000'000.0) +
        QStringLiteral(" used");
    if (person.flag(QStringLiteral("isAdmin")))
        caption += QStringLiteral(" \u00b7 admin");
    return caption;
}

bool AdminModelAccess::on(const Record& person) const
{
    // Each group has its own flag in the person's record, so one person can be on in one list and
    // off in the other.
    return person.flag(m_group == Group::premium ? QStringLiteral("premium")
                                                 : QStringLiteral("verified"));
}

bool AdminModelAccess::switchable(const Record& person)
{
    // Static because the rule rests on the person alone and is the same for both groups.
    return !person.flag(QStringLiteral("isAdmin")) && !person.flag(QStringLiteral("disabled"));
}

// The person is taken by value, so the coroutine holds its own copy whatever becomes of the
// caller's.
QCoro::Task<void> AdminModelAccess::setAccess(Record person, bool on)
{
    const QString id = person.text(QLatin1String("id"));
    const AdminAction action =
        m_group == Group::premium ? AdminAction::premium(id, on) : AdminAction::verified(id, on);
    const Change reload = read();
    const QString done = QLatin1String("Saved");
    co_await m_page->send(action, reload, done);
}
