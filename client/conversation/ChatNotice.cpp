/*
 * Decides which notice, if any, a chat's change from one record to the next raises, and converts
 * notices to and from their texts. The text also serves as the key: fromRawValue() compares
 * against rawValue() and qHash() hashes the same string, so a new wording changes what is
 * recognised.
 */
#include "client/conversation/ChatNotice.h"

#include "client/api/Record.h"

#include <QHashFunctions>

std::optional<ChatNotice> ChatNotice::fromRawValue(const QString& text)
{
    // A new case has to join this list too, or its text would not be found.
    for (const Case value : {complete, waiting, failed}) {
        if (ChatNotice(value).rawValue() == text)
            return ChatNotice(value);
    }
    return std::nullopt;
}

std::optional<ChatNotice> ChatNotice::transition(const std::optional<Record>& from,
                                                 const Record& to,
                                                 const std::optional<QString>& selected, bool quiet)
{
    // Without an earlier record of the same chat there is no change to report, so a chat first
    // seen in "error" raises nothing.
    if (!from || quiet || to.id().isEmpty() || from->id() != to.id())
        return std::nullopt;
    // The chat on screen speaks for itself.
    if (selected && *selected == to.id())
        return std::nullopt;
    const QString before = from->text(QStringLiteral("status"));
    const QString after = to.text(QStringLiteral("status"));
    // Only a change of status counts: a second record that still says "needs_input" does not
    // repeat the notice.
    if (before == after || to.managed() || to.archived())
        return std::nullopt;

    if (after == QLatin1String("needs_input"))
        return waiting;
    if (after == QLatin1String("error"))
        return failed;
    // Idle means a finished reply only straight after running: "running" to "idle" gives complete,
    // "error" to "idle" gives nothing.
    if (after == QLatin1String("idle") && before == QLatin1String("running"))
        return complete;
    return std::nullopt;
}

QString ChatNotice::rawValue() const
{
    switch (m_case) {
    case complete:
        return QStringLiteral("A reply is ready.");
    case waiting:
        return QStringLiteral("A conversation needs your input.");
    case failed:
        return QStringLiteral("A conversation stopped with an error.");
    }
    Q_UNREACHABLE();
}

size_t qHash(ChatNotice notice, size_t seed)
{
    return qHash(notice.rawValue(), seed);
}
