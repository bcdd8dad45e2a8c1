/*
 * Turns the server's board record into what the page shows, and works out the priority that moves
 * an item forward. sections() regroups the items under a fixed list of columns, while agents() and
 * status() turn raw states into short texts. Fronts reads a list once and keeps two leading
 * entries per mode, so that each later question needs only a lookup. Nothing here changes a record
 * or sends a request.
 */
#include "client/actions/Board.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace Board {

namespace {

// The highest priority that can be given: an item at 99 can still be passed with 100, one at 100
// cannot.
constexpr qint64 ceiling = 100;

QString spaced(QString words)
{
    return words.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString withDetail(const QString& label, const QString& detail)
{
    // The detail is a raw value with underscores: "Failed" with "timed_out" reads "Failed · timed
    // out".
    return detail.isEmpty() ? label : label + QStringLiteral(" \u00B7 ") + spaced(detail);
}

QString agentPart(const QString& label, const QList<Record>& entries)
{
    // No entries give an empty string without the label, which agents() relies on to drop this
    // half.
    if (entries.isEmpty())
        return {};
    QStringList names;
    for (const Record& entry : entries)
        names.append(
            entry.text(QStringLiteral("profileName"), QStringLiteral("Agent")) +
            QStringLiteral(" on #") +
            QString::number(ActionKit::wholeNumber(entry, QStringLiteral("number")).value_or(0)));
    return label + names.join(QStringLiteral(", "));
}

QString needsText(const QString& needs)
{
    if (needs == QLatin1String("question") || needs == QLatin1String("ask"))
        return QStringLiteral("Needs an answer");
    if (needs == QLatin1String("write_approval"))
        return QStringLiteral("Wants to change files");
    if (needs == QLatin1String("budget"))
        return QStringLiteral("Budget reached");
    // Also covers an empty or unknown value, so a new kind of need still gets a text.
    return QStringLiteral("Needs input");
}

} // namespace

const QList<Column>& columns()
{
    static const QList<Column> table{
        {QStringLiteral("offered"), QStringLiteral("Offered")},
        {QStringLiteral("queued"), QStringLiteral("Queued")},
        {QStringLiteral("working"), QStringLiteral("Working")},
        {QStringLiteral("needs_input"), QStringLiteral("Needs input")},
        {QStringLiteral("review"), QStringLiteral("Review")},
        {QStringLiteral("done"), QStringLiteral("Done")},
    };
    return table;
}

QString path(const QString& projectId)
{
    return QStringLiteral("/api/projects/") +
           ActionKit::uuidSegment(projectId, QStringLiteral("Project unavailable.")) +
           QStringLiteral("/work-items");
}

QList<Section> sections(const Record& board)
{
    QHash<QString, QList<Record>> byColumn;
    for (const Record& column : board.records(QStringLiteral("columns"))) {
        const QString key = column.text(QStringLiteral("column"));
        // When a key comes twice, the first column wins and the later one's items are not shown.
        if (!byColumn.contains(key))
            byColumn.insert(key, column.records(QStringLiteral("items")));
    }

    QList<Section> result;
    // The order and titles come from columns(), not from the board. A column the board lacks
    // becomes an empty section, and one with an unknown key is left out.
    for (const Column& column : columns()) {
        QList<Record> items = byColumn.value(column.key);
        items.removeIf([](const Record& item) {
            return item.text(QStringLiteral("state")) == QLatin1String("declined");
        });
        // Tested after the declined items are gone, so a review column that held nothing else
        // disappears too.
        if (column.key == QLatin1String("review") && items.isEmpty())
            continue;
        result.append(Section{column.key, column.title, items});
    }
    return result;
}

QString agents(const Record& board)
{
    const Record agents = board.object(QStringLiteral("agents"));
    QStringList parts{
        agentPart(QStringLiteral("Working: "), agents.records(QStringLiteral("working"))),
        agentPart(QStringLiteral("Next: "), agents.records(QStringLiteral("next")))};
    // Removing the empty half keeps the separator from standing alone at either end.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString status(const Record& item)
{
    const QString state = item.text(QStringLiteral("state"));
    if (state == QLatin1String("proposed"))
        return QStringLiteral("Offered");
    if (state == QLatin1String("queued")) {
        const QString ahead = item.text(QStringLiteral("aheadName"));
        return ahead.isEmpty() ? QStringLiteral("Queued") : QStringLiteral("Queued after ") + ahead;
    }
    if (state == QLatin1String("next"))
        return QStringLiteral("Next");
    if (state == QLatin1String("working"))
        return QStringLiteral("Working");
    if (state == QLatin1String("waiting"))
        return withDetail(QStringLiteral("Waiting"), item.text(QStringLiteral("waitReason")));
    if (state == QLatin1String("needs_input"))
        return needsText(item.text(QStringLiteral("needs")));
    if (state == QLatin1String("review"))
        return QStringLiteral("Ready to check");
    if (state == QLatin1String("done")) {
        // The mark needs a result message: work that is done without one reads plain "Done", even
        // if it is not verified.
        const bool unverified = !ActionKit::isTrue(item, QStringLiteral("verified")) &&
                                !item.text(QStringLiteral("resultMessageId")).isEmpty();
        return unverified ? QStringLiteral("Done \u00B7 unverified") : QStringLiteral("Done");
    }
    if (state == QLatin1String("failed"))
        return withDetail(QStringLiteral("Failed"), item.text(QStringLiteral("reason")));
    if (state == QLatin1String("cancelled")) {
        const QString by = item.text(QStringLiteral("endedByName"));
        return by.isEmpty() ? QStringLiteral("Stopped") : QStringLiteral("Stopped by ") + by;
    }
    // A state unknown to this list is still shown, with its underscores as spaces and its words
    // capitalized.
    return TextRules::capitalizedWords(spaced(state));
}

std::optional<qint64> front(const Record& item, const QList<Record>& shown)
{
    // Builds the whole index for a single answer; for many items of one list, keep one Fronts and
    // ask it.
    return Fronts(shown).of(item);
}

Fronts::Fronts(const QList<Record>& shown)
{
    // Each id counts once, at its highest priority: an item never competes with itself.
    QHash<QString, QHash<QString, qint64>> byMode;
    for (const Record& other : shown) {
        const std::optional<qint64> priority =
            ActionKit::wholeNumber(other, QStringLiteral("priority"));
        // An item without a whole-number priority does not compete with the others.
        if (!priority)
            continue;
        QHash<QString, qint64>& ids = byMode[other.text(QStringLiteral("mode"))];
        const QString id = other.id();
        const auto known = ids.constFind(id);
        ids.insert(id, known == ids.constEnd() ? *priority : std::max(*known, *priority));
    }
    for (auto mode = byMode.constBegin(); mode != byMode.constEnd(); ++mode) {
        auto& [first, second] = m_ahead[mode.key()];
        // With priorities 40, 70 and 55, 40 comes first, 70 then moves it to second, and 55
        // replaces it there, leaving 70 and 55. The hash gives no fixed order, but the two highest
        // priorities come out the same in any order.
        for (auto id = mode->constBegin(); id != mode->constEnd(); ++id) {
            const Ahead ahead{id.key(), id.value()};
            if (!first || ahead.priority > first->priority) {
                // The old leader must move down before it is overwritten, or the runner-up would
                // be lost.
                second = first;
                first = ahead;
            } else if (!second || ahead.priority > second->priority) {
                second = ahead;
            }
        }
    }
}

std::optional<qint64> Fronts::of(const Record& item) const
{
    const auto ahead = m_ahead.constFind(item.text(QStringLiteral("mode")));
    if (ahead == m_ahead.constEnd())
        return std::nullopt;
    // The first entry can be read without a test: a mode is in the index only if at least one id
    // was counted for it.
    const auto& [first, second] = *ahead;
    // An item that leads its mode is measured against the runner-up, and any other item against
    // the leader.
    const std::optional<Ahead>& other = first->id != item.id() ? first : second;
    if (!other || other->priority >= ceiling)
        return std::nullopt;
    const qint64 floor = ActionKit::wholeNumber(item, QStringLiteral("priority")).value_or(0);
    // A tie still gives an answer: with both at 50 the result is 51, while an item at 50 against
    // 49 is ahead already and gets none.
    if (other->priority < floor)
        return std::nullopt;
    return other->priority + 1;
}

} // namespace Board
