/*
 * Reads the connection settings and routes out of the data held by an AdminPage and supplies words
 * for the values that are blank. The getters look the data up on each call, so they follow
 * whatever the page holds at that moment. load() and setEnabled() both name the same research
 * read, while test() runs a request of its own whose result is a line of text.
 */
#include "app/admin/AdminVantry.h"

#include "app/admin/AdminPage.h"
#include "client/actions/AdminAction.h"
#include "client/actions/AdminRead.h"

namespace {

// The API is held by reference across the wait, so the caller must keep it alive until the task
// ends. An answer with key "abc" gives "Connected as abc"; a blank one gives "Connected as the
// saved key".
QCoro::Task<std::optional<QString>> testConnection(VudiAPI& api, Cancellation cancellation)
{
    const Change change = AdminAction::vantryTest().change();
    const Record answer = co_await change.send(api, cancellation);
    QString key = answer.text(QLatin1String("key"));
    if (key.isEmpty())
        key = QLatin1String("the saved key");
    co_return QLatin1String("Connected as ") + key;
}

} // namespace

AdminVantry::AdminVantry(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                         QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this))
{}

Record AdminVantry::settings() const
{
    return m_page->data().object(QStringLiteral("settings"));
}

QCoro::Task<void> AdminVantry::load()
{
    return m_page->load(AdminRead::research(), false);
}

QString AdminVantry::address() const
{
    const QString url = settings().text(QStringLiteral("url"));
    return url.isEmpty() ? QStringLiteral("Not set") : url;
}

// The hasKey flag decides first: without it the result is "None", even if a key name is present. A
// key without a name reads "Saved".
QString AdminVantry::key() const
{
    if (!settings().flag(QStringLiteral("hasKey")))
        return QStringLiteral("None");
    const QString name = settings().text(QStringLiteral("keyName"));
    return name.isEmpty() ? QStringLiteral("Saved") : name;
}

bool AdminVantry::enabled() const
{
    return settings().flag(QStringLiteral("enabled"));
}

QString AdminVantry::message() const
{
    return settings().text(QStringLiteral("message"));
}

QList<QPair<QString, QString>> AdminVantry::routes() const
{
    QList<QPair<QString, QString>> shown;
    for (const Record& route : m_page->data().records(QStringLiteral("routes"))) {
        // A route without a name shows the e-mail in its place.
        QString name = route.text(QStringLiteral("name"));
        if (name.isEmpty())
            name = route.text(QStringLiteral("email"));
        shown.append({route.text(QStringLiteral("slug")), name});
    }
    return shown;
}

QCoro::Task<void> AdminVantry::setEnabled(bool on)
{
    const AdminAction action = AdminAction::vantry(on);
    const Change reload = AdminRead::research();
    const QString done = QLatin1String("Saved");
    co_await m_page->send(action, reload, done);
}

QCoro::Task<void> AdminVantry::test()
{
    // This lambda is not a coroutine itself: it passes its arguments on and returns the task, so
    // the running test does not depend on the lambda staying alive.
    const AdminPage::Work work = [](VudiAPI& api, Cancellation cancellation) {
        return testConnection(api, std::move(cancellation));
    };
    co_await m_page->run(work);
}
