#pragma once

#include "client/api/Change.h"

#include <QList>
#include <QString>
#include <optional>

class QTimeZone;
class Record;

// One coworker's own choice for one permission: "inherit", "ask", "allow" or "deny", and for an
// allow how long it lasts ("hour", "today" or "forever").
struct AccessChoice
{
    struct Labelled;

    explicit AccessChoice(QString policy, std::optional<QString> until = std::nullopt)
        : policy(std::move(policy)), until(std::move(until))
    {}

    QString policy;
    std::optional<QString> until;

    // `rule` is one of the coworker's access rules; `coworker` its profile id. An allow for
    // today names the zone in which the server counts the day.
    Change change(const Record& rule, const QString& coworker, bool confirmed) const;
    Change change(const Record& rule, const QString& coworker, bool confirmed,
                  const QTimeZone& zone) const;

    // The choices the access rules screen offers for the rule, in order, with their labels.
    static QList<Labelled> coworker(const Record& rule);

    friend bool operator==(const AccessChoice&, const AccessChoice&) = default;
};

struct AccessChoice::Labelled
{
    QString label;
    AccessChoice choice;

    friend bool operator==(const Labelled&, const Labelled&) = default;
};
