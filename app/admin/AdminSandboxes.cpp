/*
 * Holds the state behind the sandboxes page, filled by three separate reads. The list goes through
 * the page engine and so has busy and problem lines; limits and nodes are fetched directly and
 * fail silently. The limit being edited lives apart from the loaded limits until it is saved and
 * read back.
 */
#include "app/admin/AdminSandboxes.h"

#include "app/admin/AdminPage.h"
#include "app/kit/Composed.h"
#include "app/kit/Words.h"
#include "client/actions/AdminAction.h"
#include "client/actions/AdminRead.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

const QLatin1String agentSandboxes("agentSandboxes");

} // namespace

// m_page is declared before m_api and is therefore initialized first, copying api before it is
// moved from. Swapping the two fields would give the page a null client.
AdminSandboxes::AdminSandboxes(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                               QObject* parent)
    : QObject(parent), m_page(new AdminPage(api, std::move(account), this)), m_api(std::move(api))
{
    connect(m_page, &AdminPage::dataChanged, this, &AdminSandboxes::changed);
}

QList<Record> AdminSandboxes::sandboxes() const
{
    return m_page->data().records(QStringLiteral("sandboxes"));
}

void AdminSandboxes::setLimit(int limit)
{
    // Stored as given, without a check against lowest and highest; keeping within them is left to
    // the stepper.
    m_limit = limit;
    Q_EMIT changed();
}

bool AdminSandboxes::saveEnabled() const
{
    const std::optional<qint64> stored = m_limits.number(agentSandboxes);
    // Until the limits have been read there is no stored number, so saving is possible even with
    // the untouched starting value.
    return !stored || *stored != m_limit;
}

QString AdminSandboxes::limitLabel() const
{
    return QStringLiteral("Agent sandboxes at once \u00b7 ") + QString::number(m_limit);
}

QString AdminSandboxes::footer() const
{
    return QStringLiteral("For everyone on this server; more wait their turn. ") +
           QString::number(m_limits.number(QStringLiteral("runningSandboxes")).value_or(0)) +
           QStringLiteral(" running now \u00b7 default ") +
           QString::number(m_limits.number(QStringLiteral("defaultAgentSandboxes")).value_or(0)) +
           QLatin1Char('.');
}

QCoro::Task<void> AdminSandboxes::reload()
{
    const QPointer<AdminSandboxes> self(this);
    const Change sandboxes = AdminRead::sandboxes();
    // The engine keeps a failure to itself, so the limits and nodes are still read when the list
    // could not be.
    co_await m_page->load(sandboxes, false);
    if (!self)
        co_return;
    co_await loadLimits();
    if (!self)
        co_return;
    co_await loadNodes();
}

QCoro::Task<void> AdminSandboxes::loadLimits()
{
    const QPointer<AdminSandboxes> self(this);
    const std::shared_ptr<VudiAPI> api = m_api;
    const Change read = AdminRead::serverLimits();
    Record answer;
    try {
        answer = co_await read.send(*api);
    } catch (...) {
        // The earlier limits and the edited value both stay, and no change is announced.
        co_return;
    }
    if (!self)
        co_return;
    m_limits = answer;
    // Replaces an unsaved edit with the server's value; an answer without the number leaves the
    // edit alone.
    if (const std::optional<qint64> stored = answer.number(agentSandboxes))
        m_limit = int(*stored);
    Q_EMIT changed();
}

QCoro::Task<void> AdminSandboxes::loadNodes()
{
    const QPointer<AdminSandboxes> self(this);
    const std::shared_ptr<VudiAPI> api = m_api;
    const Change read = AdminRead::sandboxNodes();
    QList<Record> nodes;
    try {
        const Record answer = co_await read.send(*api);
        nodes = answer.records(QLatin1String("nodes"));
    } catch (...) {
    }
    if (!self)
        co_return;
    m_nodes = nodes;
    Q_EMIT changed();
}

QCoro::Task<void> AdminSandboxes::saveLimit()
{
    const QPointer<AdminSandboxes> self(this);
    const AdminAction action = AdminAction::sandboxLimit(m_limit);
    const Change reload = AdminRead::sandboxes();
    const QString done = QLatin1String("Saved");
    co_await m_page->send(action, reload, done);
    if (!self)
        co_return;
    // The send reloads only the sandbox list, so the limits need their own read. It also follows a
    // failed save, which puts the stepper back on the value the server still has.
    co_await loadLimits();
}

void AdminSandboxes::askStop(const Record& sandbox)
{
    m_stopping = sandbox;
    Q_EMIT changed();
}

void AdminSandboxes::cancelStop()
{
    m_stopping.reset();
}

// The record is taken by value because the first line empties m_stopping; a reference into it
// would no longer be valid when chatId is read.
QCoro::Task<void> AdminSandboxes::stop(Record sandbox)
{
    m_stopping.reset();
    const AdminAction action = AdminAction::stopSandbox(sandbox.text(QLatin1String("chatId")));
    const Change reload = AdminRead::sandboxes();
    const QString done = QLatin1String("Stopped");
    co_await m_page->send(action, reload, done);
}

QString AdminSandboxes::title(const Record& sandbox)
{
    const QString title = sandbox.text(QStringLiteral("chatTitle"));
    return title.isEmpty() ? QStringLiteral("Untitled agent chat") : title;
}

QString AdminSandboxes::detail(const Record& sandbox)
{
    QString node = sandbox.text(QStringLiteral("node"));
    // A sandbox without a node name is listed as running on local.
    if (node.isEmpty())
        node = QStringLiteral("local");
    return composed(QStringLiteral("%1 \u00b7 %2 \u00b7 %3 \u00b7 active %4"),
                    {TextRules::capitalizedWords(sandbox.text(QStringLiteral("state"))),
                     sandbox.text(QStringLiteral("userEmail")), node,
                     Words::date(sandbox.text(QStringLiteral("lastActiveAt")))});
}

QString AdminSandboxes::nodeLabel(const Record& node)
{
    const QString id = node.text(QStringLiteral("id"));
    return id == QLatin1String("local") ? QStringLiteral("Vudi") : id;
}

QString AdminSandboxes::nodeValue(const Record& node)
{
    // A missing cap and a cap of 0 read differently: 3 running without a cap ends in "3 running ·
    // cap server", with 0 it ends in "cap 0".
    const std::optional<qint64> cap = node.number(QStringLiteral("cap"));
    return TextRules::capitalizedWords(node.text(QStringLiteral("state"))) +
           QStringLiteral(" \u00b7 ") +
           QString::number(node.number(QStringLiteral("running")).value_or(0)) +
           QStringLiteral(" running \u00b7 cap ") +
           (cap ? QString::number(*cap) : QStringLiteral("server"));
}
