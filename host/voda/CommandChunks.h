#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The prompts Vudi sends in pieces, gathered per command id until the piece marked "last".
// Pieces must arrive in order from index 0, all of one chat and one generation, and hold no
// more Base64 text in all than the Base64 of 33 MiB.
class CommandChunks
{
public:
    static constexpr qsizetype maxBase64 = 46'137'344;

    // The piece was kept; more are to come.
    struct Waiting
    {};
    // The command is refused with this message; what was gathered for it is dropped.
    struct Refused
    {
        QString message;
    };
    // The last piece came: the whole prompt.
    struct Whole
    {
        QJsonObject payload;
    };
    using Outcome = std::variant<Waiting, Refused, Whole>;

    static QString outOfOrder();
    static QString notJson();

    // One piece of the command `commandId` of the chat `chatId`.
    Outcome take(const QJsonObject& frame, const QString& chatId, const QString& commandId);
    // Drops every partly received command.
    void clear() { m_chunks.clear(); }
    bool isEmpty() const { return m_chunks.isEmpty(); }

private:
    struct Gathered
    {
        QList<QJsonObject> chunks;
        // Characters of Base64 text in all.
        qsizetype total = 0;
    };

    QHash<QString, Gathered> m_chunks;
};
