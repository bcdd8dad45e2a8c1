/*
 * Turns one steering step into a POST for a given task. The factories only store the kind and
 * text; the checks wait until change() has the task's record and request key. A message goes to
 * "/messages", while redirect, stop and resume share "/control" and a body that names the expected
 * revision.
 */
#include "client/actions/WorkAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

WorkAction WorkAction::redirect(QString objective)
{
    return WorkAction(Kind::Redirect, std::move(objective));
}

WorkAction WorkAction::message(QString text)
{
    return WorkAction(Kind::Message, std::move(text));
}

WorkAction WorkAction::stop()
{
    return WorkAction(Kind::Stop);
}

WorkAction WorkAction::resume()
{
    return WorkAction(Kind::Resume);
}

Change WorkAction::change(const Record& task, const QString& key) const
{
    const QString reload = QStringLiteral("Reload the task before continuing.");
    const QString id = ActionKit::uuidSegment(task.id(), reload);
    const std::optional<qint64> revision = ActionKit::wholeNumber(task, QStringLiteral("revision"));
    // This runs before the kinds part ways, so a message too is refused for a task without a
    // positive revision. The dereference of revision further down rests on this check.
    require(revision && *revision > 0, reload);
    const QString base = QStringLiteral("/api/agent-tasks/") + id;

    // A message is informational: it guards no revision.
    if (m_kind == Kind::Message) {
        // Trimming serves only the emptiness test: "  hi " is sent with its spaces, while a text
        // of spaces alone is refused. The redirect objective below is treated the same way.
        require(!TextRules::trimmed(m_text).isEmpty(), QStringLiteral("Write a message."));
        return Change::post(base + QStringLiteral("/messages"),
                            QJsonObject{{QStringLiteral("text"), m_text},
                                        {QStringLiteral("kind"), QStringLiteral("info")},
                                        {QStringLiteral("requestKey"), key}});
    }

    QJsonObject body{{QStringLiteral("requestKey"), key},
                     {QStringLiteral("expectedRevision"), *revision}};
    switch (m_kind) {
    case Kind::Redirect:
        require(!TextRules::trimmed(m_text).isEmpty(), QStringLiteral("Enter a new objective."));
        body.insert(QStringLiteral("action"), QStringLiteral("redirect"));
        body.insert(QStringLiteral("objective"), m_text);
        break;
    case Kind::Stop:
        body.insert(QStringLiteral("action"), QStringLiteral("stop"));
        break;
    case Kind::Resume:
        body.insert(QStringLiteral("action"), QStringLiteral("resume"));
        break;
    case Kind::Message:
        // Messages have already returned above; the case stays so that the switch names each Kind.
        Q_UNREACHABLE();
    }
    return Change::post(base + QStringLiteral("/control"), body);
}
