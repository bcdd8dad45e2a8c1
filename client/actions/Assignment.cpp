/*
 * Turns the delegation form into the POST that hands a task to a coworker. The checks run first:
 * the objective, the coworker's id and state, then whether the coworker's kind fits the
 * destination. After that the body is built, and work on a device adds a target found by following
 * the chosen folder to its computer. The form itself is never changed here, so a refused or
 * repeated call starts from the same input.
 */
#include "client/actions/Assignment.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <algorithm>

using ActionKit::require;

namespace {

const QString privateSession = QStringLiteral("private");
const QString specialist = QStringLiteral("specialist");
const QString deviceVoda = QStringLiteral("device_voda");

// One criterion per line feed; the carriage return of a Windows line end goes with it. Other
// line breaks stay inside their criterion.
QJsonArray criteria(const QString& acceptance)
{
    // "Ship it\r\n\r\n Test " splits into three lines; the middle one is empty once its carriage
    // return is gone, so the list holds "Ship it" and "Test".
    QJsonArray list;
    for (const QString& line : acceptance.split(QLatin1Char('\n'))) {
        const QString criterion = TextRules::trimmedSpacesAndTabs(
            line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
        if (!criterion.isEmpty())
            list.append(criterion);
    }
    return list;
}

// Ids that are empty never match: an unset choice must not pick a record without an id.
const Record* findById(const QList<Record>& records, const QString& id)
{
    if (id.isEmpty())
        return nullptr;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const Record& record) { return record.id() == id; });
    // The pointer leads into the caller's list, so it holds only while that list lives unchanged.
    return found == records.end() ? nullptr : &*found;
}

} // namespace

// The key is made once per form and not per request, so building the change again after a failure
// sends the same key.
Assignment::Assignment() : requestID(TextRules::newUuid())
{}

Change Assignment::change(const Record& coworker, const QList<Record>& folders,
                          const QList<Record>& computers) const
{
    const QString trimmedObjective = TextRules::trimmed(objective);
    const QString unready = QStringLiteral("Select an active teammate and enter a task.");
    require(!trimmedObjective.isEmpty() && TextRules::isUuid(coworker.id()) &&
                coworker.text(QStringLiteral("state")) == QLatin1String("active") &&
                (destination == privateSession || destination == specialist ||
                 destination == deviceVoda),
            unready);
    const QString kind = coworker.text(QStringLiteral("kind"));
    // The comparison works both ways: a specialist takes only specialist tasks, and a specialist
    // task goes only to a specialist.
    require((kind == specialist) == (destination == specialist),
            QStringLiteral("Select the correct teammate for this destination."));

    QJsonObject body{{QStringLiteral("destination"), destination},
                     {QStringLiteral("objective"), trimmedObjective},
                     {QStringLiteral("requestKey"), requestID},
                     {QStringLiteral("acceptance"), criteria(acceptance)}};
    const QString projectId = coworker.text(QStringLiteral("projectId"));

    if (destination == specialist && !projectId.isEmpty())
        body.insert(QStringLiteral("projectId"), projectId);

    if (destination == deviceVoda) {
        const QString unusable = QStringLiteral(
            "Use your personal Tavro with a connected computer and a locally approved folder.");
        // A coworker tied to a project is refused here, even when its kind is right.
        require(kind == QLatin1String("tavro") && projectId.isEmpty(), unusable);
        const Record* chosen = findById(folders, folder);
        require(chosen && ActionKit::isTrue(*chosen, QStringLiteral("tavroDelegation")), unusable);
        // The computer is not chosen separately; it follows from the folder's "deviceId". Reading
        // through the pointer relies on the check above having stopped a null one.
        const Record* computer = findById(computers, chosen->text(QStringLiteral("deviceId")));
        require(computer && ActionKit::isTrue(*computer, QStringLiteral("online")), unusable);
        body.insert(QStringLiteral("target"),
                    QJsonObject{{QStringLiteral("deviceId"), computer->id()},
                                {QStringLiteral("workspaceId"), chosen->id()},
                                {QStringLiteral("mode"), worktree ? QStringLiteral("worktree")
                                                                  : QStringLiteral("direct")}});
    }

    return Change::post(QStringLiteral("/api/agents/") +
                            ActionKit::uuidSegment(coworker.id(), unready) +
                            QStringLiteral("/tasks"),
                        body);
}
