#pragma once

#include <QString>
#include <QUuid>

namespace VelquarinClient {

// One message of a sample session of the offline workspace.
struct Message
{
    enum class Author
    {
        user,
        assistant
    };

    QUuid id;
    Author author;
    QString text;

    friend bool operator==(const Message&, const Message&) = default;
};

} // namespace VelquarinClient
