#pragma once

#include "client/api/Change.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class Record;

// The requests of the memories screen (remember, edit, answer a review item, forget, restore)
// and the vocabulary of its review cards.
class MemoryAction
{
public:
    // One answer offered on a review card.
    struct Choice
    {
        QString action;
        QString label;

        friend bool operator==(const Choice&, const Choice&) = default;
    };

    static MemoryAction create(QString text);
    static MemoryAction edit(QString text);
    // `action` is one of the answer words of choices().
    static MemoryAction review(QString action);
    static MemoryAction forget();
    static MemoryAction restore();

    // `project` is present for a project's memories; `other` is the second memory of a
    // review item about two memories.
    Change change(const Record& memory, const std::optional<QString>& project,
                  const std::optional<Record>& other) const;

    // The answers offered for each review reason, in order.
    static const QHash<QString, QList<Choice>>& choices();
    // The title of a review item's card.
    static QString title(const Record& item);

    friend bool operator==(const MemoryAction&, const MemoryAction&) = default;

private:
    enum class Kind
    {
        Create,
        Edit,
        Review,
        Forget,
        Restore
    };

    explicit MemoryAction(Kind kind) : m_kind(kind) {}

    QJsonObject reviewBody(qint64 revision, const std::optional<Record>& other) const;

    Kind m_kind;
    QString m_text;
};
