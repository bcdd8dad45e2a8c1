/*
 * Builds the requests for creating, checking and deleting Git keys and their connections. The
 * factories keep the input as given, and change() checks it when the request is built. A creation
 * branches off first to createChange(); the other kinds share a base path made from the key's id.
 * m_text serves two kinds, so its meaning depends on m_kind.
 */
#include "client/actions/GitKeyAction.h"

#include "client/actions/ActionKit.h"
#include "client/actions/TypedNumber.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

const QString reloadKeys()
{
    return QStringLiteral("Reload the keys.");
}

} // namespace

GitKeyAction GitKeyAction::create(QString name, std::optional<QString> projectID)
{
    GitKeyAction action(Kind::Create);
    action.m_text = std::move(name);
    action.m_projectID = std::move(projectID);
    return action;
}

GitKeyAction GitKeyAction::checkHost(QString host, QString port)
{
    GitKeyAction action(Kind::CheckHost);
    action.m_text = std::move(host);
    action.m_port = std::move(port);
    return action;
}

GitKeyAction GitKeyAction::removeConnection(Record connection)
{
    GitKeyAction action(Kind::RemoveConnection);
    action.m_connection = std::move(connection);
    return action;
}

GitKeyAction GitKeyAction::deleteKey()
{
    return GitKeyAction(Kind::Delete);
}

Change GitKeyAction::change(const Record& key) const
{
    // This must come before the key's id is read: a creation has no key yet, so the UUID check
    // below would refuse it.
    if (m_kind == Kind::Create)
        return createChange();

    const QString base =
        QStringLiteral("/api/git-keys/") + ActionKit::uuidSegment(key.id(), reloadKeys());
    switch (m_kind) {
    // Handled above; the case stays so that the switch names each Kind.
    case Kind::Create:
        break;
    case Kind::CheckHost: {
        const QString refusal = QStringLiteral("Enter a host and a port from 1 to 65535.");
        const std::optional<qint64> port = typedNumber(m_port);
        // An unreadable port is refused like one out of range: 0 and 65536 fail, 1 and 65535 pass.
        require(port && *port >= 1 && *port <= 65535, refusal);
        const QString host = TextRules::trimmedSpacesAndTabs(m_text);
        require(!host.isEmpty(), refusal);
        return Change::post(
            base + QStringLiteral("/check-host"),
            QJsonObject{{QStringLiteral("host"), host}, {QStringLiteral("port"), *port}});
    }
    case Kind::RemoveConnection:
        return Change::remove(base + QStringLiteral("/connections/") +
                              ActionKit::uuidSegment(m_connection.id(), reloadKeys()));
    case Kind::Delete:
        // Of the kinds here, only deletion looks at canManage in the key record.
        require(ActionKit::isTrue(key, QStringLiteral("canManage")),
                QStringLiteral("Only the project owner can delete this key."));
        return Change::remove(base);
    }
    Q_UNREACHABLE();
}

Change GitKeyAction::createChange() const
{
    const QString name = TextRules::trimmed(m_text);
    const qsizetype length = TextRules::graphemeCount(name);
    require(length >= 1 && length <= 80, QStringLiteral("Name the key (up to 80 characters)."));
    // No project and an empty project id both send an explicit null, so the projectId field is
    // present either way.
    const bool project = m_projectID && !m_projectID->isEmpty();
    return Change::post(
        QStringLiteral("/api/git-keys"),
        QJsonObject{{QStringLiteral("name"), name},
                    {QStringLiteral("projectId"),
                     project ? QJsonValue(*m_projectID) : QJsonValue(QJsonValue::Null)}});
}

QString GitKeyAction::hostKeysText(const QList<Record>& hostKeys)
{
    // Lines are joined, not terminated: two keys give one line break, and an empty list gives an
    // empty text.
    QStringList lines;
    for (const Record& hostKey : hostKeys)
        lines.append(hostKey.text(QStringLiteral("type")) + QLatin1Char(' ') +
                     hostKey.text(QStringLiteral("key")));
    return lines.join(QLatin1Char('\n'));
}
