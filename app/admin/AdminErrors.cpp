/*
 * Fetches the report of one error reference and turns it into rows for display. lookup() clears
 * the page, builds the request and loads it; the other methods read the page's data afresh on each
 * call. They all depend on the "incident" object: while it is empty there are no rows and no
 * public response.
 */
#include "app/admin/AdminErrors.h"

#include "app/admin/AdminPage.h"
#include "app/kit/ErrorText.h"
#include "client/actions/AdminAction.h"

AdminErrors::AdminErrors(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                         QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this))
{}

QCoro::Task<void> AdminErrors::lookup()
{
    // Comes before the reference is checked, so that even a refused one displaces an earlier
    // look-up.
    m_page->supersede();
    // The old report goes at once and cannot be taken for the answer to the new reference.
    m_page->setData(Record());
    Change request;
    try {
        request = AdminAction::lookup(reference).change();
    } catch (...) {
        // A reference the action refuses never reaches the server. The error is shown as the
        // page's problem, and an earlier success message is removed so the two do not stand
        // together.
        m_page->activity().setDone(std::nullopt);
        m_page->activity().setProblem(errorText(std::current_exception()));
        co_return;
    }
    co_await m_page->load(request, false);
}

bool AdminErrors::hasReport() const
{
    return !m_page->data().object(QStringLiteral("incident")).isEmpty();
}

QList<QPair<QString, QString>> AdminErrors::report() const
{
    const Record incident = m_page->data().object(QStringLiteral("incident"));
    QList<QPair<QString, QString>> rows;
    if (incident.isEmpty())
        return rows;
    static const QStringList texts{QStringLiteral("reference"),   QStringLiteral("occurredAt"),
                                   QStringLiteral("operation"),   QStringLiteral("voda"),
                                   QStringLiteral("cause"),       QStringLiteral("source"),
                                   QStringLiteral("model"),       QStringLiteral("harness"),
                                   QStringLiteral("outputStage"), QStringLiteral("revision")};
    static const QStringList integers{QStringLiteral("status"), QStringLiteral("upstreamStatus"),
                                      QStringLiteral("requestedTokens"),
                                      QStringLiteral("availableTokens"),
                                      QStringLiteral("catalogWindow")};
    // Missing or empty texts get no row. The order of the list is the order on the page.
    for (const QString& key : texts)
        if (const QString value = incident.text(key); !value.isEmpty())
            rows.append({key, value});
    // A number that is present gets a row even when it is 0; an absent one is skipped.
    for (const QString& key : integers)
        if (const std::optional<qint64> value = incident.number(key))
            rows.append({key, QString::number(*value)});
    // Added apart from the other texts so that it comes last, after the numbers.
    if (const QString chat = incident.text(QStringLiteral("chatId")); !chat.isEmpty())
        rows.append({QStringLiteral("chatId"), chat});
    return rows;
}

QString AdminErrors::publicResponse() const
{
    return !hasReport() ? QString() : m_page->data().text(QStringLiteral("publicResponse"));
}
