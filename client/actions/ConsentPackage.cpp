/*
 * Reads what a task asks consent for out of its events, and picks the project permissions that are
 * still open. fromEvents() fills the struct from a single event, and pending() later filters the
 * projects collected there.
 */
#include "client/actions/ConsentPackage.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <algorithm>

std::optional<ConsentPackage> ConsentPackage::fromEvents(const QList<Record>& events)
{
    // Searches from the newest event back. If that one turns out malformed, the result is none; an
    // older consent event is not tried.
    const auto latest = std::find_if(events.rbegin(), events.rend(), [](const Record& event) {
        return event.text(QStringLiteral("kind")) == QLatin1String("consent");
    });
    if (latest == events.rend())
        return std::nullopt;
    const QList<Record> refs = latest->records(QStringLiteral("refs"));
    if (refs.isEmpty())
        return std::nullopt;
    const Record& reference = refs.first();
    const Record package = reference.object(QStringLiteral("package"));

    ConsentPackage result;
    result.digest = reference.text(QStringLiteral("digest"));
    if (!ActionKit::isHexDigest(result.digest))
        return std::nullopt;
    result.objective = package.text(QStringLiteral("objective"));
    result.acceptance = package.strings(QStringLiteral("acceptance"));
    result.sources = package.records(QStringLiteral("sources"));
    // A permission without a UUID is dropped on its own and does not void the package.
    for (const Record& permission : package.records(QStringLiteral("projectPermissions"))) {
        if (TextRules::isUuid(permission.text(QStringLiteral("projectId"))))
            result.projects.append(permission);
    }
    result.reasons = reference.strings(QStringLiteral("reasons"));
    // The message may be text or a whole number; 12 becomes "12". With neither, the field stays
    // unset, which Decision::offered() requires for the answers that remember something.
    const QString message = reference.text(QStringLiteral("message"));
    if (!message.isEmpty())
        result.message = message;
    else if (const auto number = ActionKit::wholeNumber(reference, QStringLiteral("message")))
        result.message = QString::number(*number);
    return result;
}

QList<Record> ConsentPackage::pending() const
{
    QList<Record> result;
    for (const Record& permission : projects) {
        const QString policy = permission.text(QStringLiteral("policy"));
        if (policy.isEmpty() || policy == QLatin1String("ask"))
            result.append(permission);
    }
    return result;
}
