#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <optional>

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

} // namespace Board
