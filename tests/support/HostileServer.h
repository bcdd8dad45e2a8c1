#pragma once

#include <QJsonObject>
#include <QString>

class FakeVudi;

// A Vudi server whose every record is untidy (HostileText): it answers every request no test
// route takes. A list holds one record per untidy name and one with all of them, or none at all;
// a single record (a coworker, a task, a project) holds all of them. The account is an
// administrator's with Voda, the team and group work on.
class HostileServer
{
public:
    enum class Lists
    {
        filled,
        empty,
    };

    HostileServer(FakeVudi& vudi, Lists lists);

    // The signed-in account, the single record's person.
    static QJsonObject account();
    // The identifier of the record at `index` of every list.
    static QString id(int index);
    // The one record a detail answer holds: all the untidy names, with the id of the first
    // record of every list, which every reference names.
    static QJsonObject single();
    // The record at `index` of every list, named after HostileText::names() (the last, all of
    // them).
    static QJsonObject record(int index);
    static int listed();
    // A chat's messages: a question, an answer with a code block, a tool's output and an answer
    // with a visual of every kind of block drawn natively, all of untidy text.
    static QJsonArray transcript();

    // The answer to a GET of `path`.
    QJsonObject answer(const QString& path) const;

private:
    Lists m_lists;
};
