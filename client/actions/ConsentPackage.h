#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a waiting agent task asks consent for, read from its latest "consent" event; the answer
// sends the digest back so the server knows which package the person saw.
struct ConsentPackage
{
    QString digest;
    QString objective;
    QStringList acceptance;
    QList<Record> sources;
    // Project permissions whose "projectId" is a UUID.
    QList<Record> projects;
    QStringList reasons;
    // Present when the consent concerns a message.
    std::optional<QString> message;

    // The package of the latest consent event of `events` (in the order received), or none
    // when there is no such event or it is malformed.
    static std::optional<ConsentPackage> fromEvents(const QList<Record>& events);

    // The project permissions still to be asked for: policy "ask", absent or empty.
    QList<Record> pending() const;

    friend bool operator==(const ConsentPackage&, const ConsentPackage&) = default;
};
