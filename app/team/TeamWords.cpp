/*
 * Turns fields of server records into the short labels on team rows and pages, falling back to
 * another field where the preferred one is empty. The functions keep no state, and kinds and
 * states mostly pass through capitalised to become readable words.
 */
#include "app/team/TeamWords.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

#include <QStringList>

namespace TeamWords {

QString capitalised(const QString& text)
{
    // needs_REVIEW becomes "Needs Review". Splitting keeps empty words, so a doubled underscore
    // stays two spaces; the loop leaves those words alone.
    QStringList words = QString(text).replace(QLatin1Char('_'), QLatin1Char(' ')).split(u' ');
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(u' ');
}

QString waiting(const Record& agent)
{
    const std::optional<qint64> count =
        ActionKit::wholeNumber(agent, QStringLiteral("needsYouCount"));
    // No whole number, zero and negatives all give an empty label, on which the roster leaves the
    // count out.
    if (!count || *count < 1)
        return {};
    return QString::number(*count) + QStringLiteral(" waiting");
}

QString attentionKind(const Record& item)
{
    return capitalised(item.text(QStringLiteral("kind")));
}

QString attentionDetail(const Record& item)
{
    const QString title = item.object(QStringLiteral("request")).text(QStringLiteral("title"));
    if (!title.isEmpty())
        return title;
    // The request's title wins, then the reason; the state is the last resort and is shown as the
    // server wrote it.
    const QString reason = item.text(QStringLiteral("reason"));
    return reason.isEmpty() ? item.text(QStringLiteral("state")) : reason;
}

QString workTitle(const Record& task)
{
    return task.text(QStringLiteral("title"), task.text(QStringLiteral("objective")));
}

QString workState(const Record& task)
{
    return capitalised(task.text(QStringLiteral("state")));
}

QString about(const Record& agent)
{
    const QString description = agent.text(QStringLiteral("description"));
    if (!description.isEmpty())
        return description;
    const QString role = agent.text(QStringLiteral("role"));
    return role.isEmpty() ? capitalised(agent.text(QStringLiteral("kind"))) : role;
}

} // namespace TeamWords
