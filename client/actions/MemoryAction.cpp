/*
 * Builds the requests of the memories screen and holds the answer table and titles for review
 * cards. A factory stores the kind and, where needed, one text, which is the content for create
 * and edit but the answer word for review. change() picks the personal or the project collection,
 * returns early for create, and otherwise addresses the memory by id. Edit, review and forget also
 * send the revision the client last saw; restore does not. The choices() table feeds both the
 * cards and the check on answers, so a new answer is added there once.
 */
#include "client/actions/MemoryAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

#include <QSet>

using ActionKit::require;

namespace {

constexpr qsizetype maxMemory = 4'000;

// Trimming comes before counting: text of only white space has length 0 and is refused, and
// surrounding spaces do not use up the limit. The limit counts graphemes, not bytes or UTF-16
// units.
QString memoryText(const QString& typed)
{
    const QString text = TextRules::trimmed(typed);
    const qsizetype length = TextRules::graphemeCount(text);
    require(length >= 1 && length <= maxMemory,
            QStringLiteral("Write the memory (up to 4,000 characters)."));
    return text;
}

// A memory without a readable revision is taken as its first version.
qint64 revisionOf(const Record& memory)
{
    return ActionKit::wholeNumber(memory, QStringLiteral("revision")).value_or(1);
}

// Every answer word of every reason: an answer is checked against all lists together.
const QSet<QString>& answerWords()
{
    // Built once on first use from choices(). The set drops repeats: the twelve table entries give
    // eight words, since keep_both, keep and forget appear under several reasons.
    static const QSet<QString> words = [] {
        QSet<QString> all;
        for (const QList<MemoryAction::Choice>& list : MemoryAction::choices())
            for (const MemoryAction::Choice& choice : list)
                all.insert(choice.action);
        return all;
    }();
    return words;
}

// The answers that also settle the second memory of the item.
bool concernsOther(const QString& action)
{
    // These words must match the actions in choices(). A new answer that changes both memories has
    // to be added here too, or its request goes out without otherRevision.
    return action == QLatin1String("replace") || action == QLatin1String("keep_newer") ||
           action == QLatin1String("keep_older") || action == QLatin1String("merge");
}

} // namespace

MemoryAction MemoryAction::create(QString text)
{
    MemoryAction action(Kind::Create);
    action.m_text = std::move(text);
    return action;
}

MemoryAction MemoryAction::edit(QString text)
{
    MemoryAction action(Kind::Edit);
    action.m_text = std::move(text);
    return action;
}

MemoryAction MemoryAction::review(QString action)
{
    MemoryAction result(Kind::Review);
    result.m_text = std::move(action);
    return result;
}

MemoryAction MemoryAction::forget()
{
    return MemoryAction(Kind::Forget);
}

MemoryAction MemoryAction::restore()
{
    return MemoryAction(Kind::Restore);
}

Change MemoryAction::change(const Record& memory, const std::optional<QString>& project,
                            const std::optional<Record>& other) const
{
    const QString base =
        project
            ? QStringLiteral("/api/projects/") +
                  ActionKit::uuidSegment(*project, QStringLiteral("Select an available project.")) +
                  QStringLiteral("/memories")
            : QStringLiteral("/api/memories");
    // Create returns before the memory's id is read, because a new memory has none yet and the id
    // check would refuse it.
    if (m_kind == Kind::Create)
        return Change::post(base, QJsonObject{{QStringLiteral("content"), memoryText(m_text)}});

    const QString path = base + QLatin1Char('/') +
                         ActionKit::uuidSegment(memory.text(QStringLiteral("id")),
                                                QStringLiteral("Reload the memories."));
    const qint64 revision = revisionOf(memory);
    switch (m_kind) {
    // Already handled above; the case keeps every kind named in the switch.
    case Kind::Create:
        break;
    case Kind::Edit:
        return Change::patch(path, QJsonObject{{QStringLiteral("content"), memoryText(m_text)},
                                               {QStringLiteral("revision"), revision}});
    case Kind::Review:
        // The word is not matched to the item's own reason, so "merge" passes here even for a
        // conflict item.
        require(answerWords().contains(m_text), QStringLiteral("Choose an option."));
        return Change::post(path + QStringLiteral("/review"), reviewBody(revision, other));
    case Kind::Forget:
        // The DELETE has no body, so the revision travels in the query as text.
        return Change::remove(path, std::nullopt,
                              {{QStringLiteral("revision"), QString::number(revision)}});
    case Kind::Restore:
        return Change::post(path + QStringLiteral("/restore"));
    }
    Q_UNREACHABLE();
}

QJsonObject MemoryAction::reviewBody(qint64 revision, const std::optional<Record>& other) const
{
    QJsonObject body{{QStringLiteral("action"), m_text}, {QStringLiteral("revision"), revision}};
    // With the memory at revision 5 and the other at 3, "merge" sends revision 5 and otherRevision
    // 3, while "keep_both" sends only revision 5. If no second memory is given, the field is left
    // out.
    if (other && concernsOther(m_text))
        body.insert(QStringLiteral("otherRevision"), revisionOf(*other));
    return body;
}

const QHash<QString, QList<MemoryAction::Choice>>& MemoryAction::choices()
{
    // The lists keep the order in which the answers are offered. The same action may carry another
    // label under another reason: keep_both reads "Keep both" for an update but "Both are true"
    // for a conflict.
    static const QHash<QString, QList<Choice>> table{
        {QStringLiteral("update"),
         {{QStringLiteral("replace"), QStringLiteral("Replace")},
          {QStringLiteral("keep_both"), QStringLiteral("Keep both")},
          {QStringLiteral("dismiss"), QStringLiteral("Dismiss")}}},
        {QStringLiteral("conflict"),
         {{QStringLiteral("keep_newer"), QStringLiteral("Keep the newer")},
          {QStringLiteral("keep_older"), QStringLiteral("Keep the older")},
          {QStringLiteral("keep_both"), QStringLiteral("Both are true")}}},
        {QStringLiteral("duplicate"),
         {{QStringLiteral("merge"), QStringLiteral("Merge")},
          {QStringLiteral("keep_both"), QStringLiteral("Keep both")}}},
        {QStringLiteral("forget"),
         {{QStringLiteral("forget"), QStringLiteral("Forget")},
          {QStringLiteral("keep"), QStringLiteral("Keep")}}},
        {QStringLiteral("report"),
         {{QStringLiteral("keep"), QStringLiteral("Keep")},
          {QStringLiteral("forget"), QStringLiteral("Forget")}}},
    };
    return table;
}

QString MemoryAction::title(const Record& item)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("update"), QStringLiteral("Update this memory?")},
        {QStringLiteral("conflict"), QStringLiteral("These two disagree")},
        {QStringLiteral("duplicate"), QStringLiteral("Same thing twice")},
        {QStringLiteral("forget"), QStringLiteral("Still true?")},
    };
    // "report" has no entry in the titles, so it falls through with unknown reasons to the wording
    // chosen by byAgent.
    const auto found = titles.constFind(item.text(QStringLiteral("reason")));
    if (found != titles.cend())
        return found.value();
    return ActionKit::isTrue(item, QStringLiteral("byAgent"))
               ? QStringLiteral("An agent reported this")
               : QStringLiteral("Keep this?");
}
