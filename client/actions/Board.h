#pragma once

#include "client/api/Record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What the board of a project's agent work shows: its columns in their fixed order, what the
// agents are doing, one work item's status, and the priority that moves queued work forward.
namespace Board {

struct Column
{
    QString key;
    QString title;
};

struct Section
{
    QString id;
    QString title;
    QList<Record> items;
};

// "offered", "queued", "working", "needs_input", "review", "done", in this order.
const QList<Column>& columns();

// The board read of a project.
QString path(const QString& projectId);

// Every column in order, without declined items; "review" only when it holds something.
QList<Section> sections(const Record& board);

// "Working: A on #1 · Next: B on #2", or empty when no agent works or waits.
QString agents(const Record& board);

QString status(const Record& item);

// The priority that puts `item` ahead of the items of its mode in `shown`, never above 100;
// none when it is ahead already or nothing can go higher.
std::optional<qint64> front(const Record& item, const QList<Record>& shown);

// The same rule for every item of one list, which is read once: a column of hundreds asks it
// for each card it draws.
class Fronts
{
public:
    Fronts() = default;
    explicit Fronts(const QList<Record>& shown);

    std::optional<qint64> of(const Record& item) const;

private:
    struct Ahead
    {
        QString id;
        qint64 priority = 0;
    };
    // By mode, the two ids of the highest priorities: the highest but an item's own.
    QHash<QString, std::pair<std::optional<Ahead>, std::optional<Ahead>>> m_ahead;
};

} // namespace Board
