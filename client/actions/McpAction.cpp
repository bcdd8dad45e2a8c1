/*
 * Builds the request for one command on a stored connection and words that connection's status for
 * display. change() first puts the connection's id into a common path; test, sign-in and
 * disconnect post to a subpath of it, while remove sends a DELETE to the path itself. status()
 * does not depend on the kind and reads only the record.
 */
#include "client/actions/McpAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

using ActionKit::require;

McpAction McpAction::test()
{
    return McpAction(Kind::Test);
}

McpAction McpAction::signIn()
{
    return McpAction(Kind::SignIn);
}

McpAction McpAction::disconnect()
{
    return McpAction(Kind::Disconnect);
}

McpAction McpAction::remove()
{
    return McpAction(Kind::Remove);
}

Change McpAction::change(const Record& connection) const
{
    const QString path =
        QStringLiteral("/api/mcps/") +
        ActionKit::uuidSegment(connection.id(), QStringLiteral("Reload the connection."));
    const auto command = [&](const char* name) {
        return Change::post(path + QLatin1Char('/') + QLatin1String(name));
    };
    switch (m_kind) {
    case Kind::Test:
        return command("test");
    case Kind::SignIn:
        // A connection stored with token or none is refused before a request is built.
        require(connection.text(QStringLiteral("auth")) == QLatin1String("oauth"),
                QStringLiteral("This connection does not use OAuth sign-in."));
        return command("oauth");
    case Kind::Disconnect:
        return command("disconnect");
    case Kind::Remove:
        return Change::remove(path);
    }
    Q_UNREACHABLE();
}

QString McpAction::status(const Record& connection)
{
    const QString status = connection.text(QStringLiteral("status"));
    if (status == QLatin1String("connected")) {
        const std::optional<qint64> tools =
            ActionKit::wholeNumber(connection, QStringLiteral("toolCount"));
        // A missing, zero or negative count shows just "Connected"; 1 ends in "1 tool" and 3 in "3
        // tools".
        if (!tools || *tools <= 0)
            return QStringLiteral("Connected");
        return QStringLiteral("Connected \u00B7 ") + QString::number(*tools) +
               (*tools == 1 ? QStringLiteral(" tool") : QStringLiteral(" tools"));
    }
    if (status == QLatin1String("needs_auth"))
        return QStringLiteral("Sign-in needed");
    if (status == QLatin1String("error"))
        return QStringLiteral("Connection failed");
    // Any other status text, an empty one included, ends here.
    return QStringLiteral("Not tested");
}
