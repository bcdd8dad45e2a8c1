/*
 * Decides which answers a consent card may give and builds the POST for the chosen one. change()
 * checks that the task still waits for consent, then asks offered() again, so an answer that no
 * longer fits the task and package is refused even if a card showed it. The answers share the
 * decision, digest and request key; the two that remember something add a field of their own.
 */
#include "client/actions/Decision.h"

#include "client/actions/ActionKit.h"
#include "client/actions/ConsentPackage.h"
#include "client/api/Record.h"

#include <QJsonArray>
#include <algorithm>

using ActionKit::require;

Decision Decision::alwaysProject(qint64 revision)
{
    return Decision(Kind::AlwaysProject, revision);
}

Decision Decision::allow()
{
    return Decision(Kind::Allow);
}

Decision Decision::decline()
{
    return Decision(Kind::Decline);
}

Decision Decision::allowProjects()
{
    return Decision(Kind::AllowProjects);
}

bool Decision::offered(const Record& task, const ConsentPackage& package) const
{
    // This splits the two remembering answers, so a task can offer at most one of them.
    const bool toComputer =
        task.text(QStringLiteral("destination")) == QLatin1String("device_voda");
    switch (m_kind) {
    case Kind::Allow:
    case Kind::Decline:
        return true;
    case Kind::AllowProjects:
        return toComputer && !package.message && !package.pending().isEmpty();
    case Kind::AlwaysProject:
        // The list must be exactly "personal"; a second reason beside it rules this answer out.
        return !toComputer && !package.message &&
               package.reasons == QStringList{QStringLiteral("personal")} &&
               !task.text(QStringLiteral("projectId")).isEmpty();
    }
    // Each kind returns above. With no default label, compilers can warn when a new kind is
    // missing from the switch.
    Q_UNREACHABLE();
}

Change Decision::change(const Record& task, const ConsentPackage& package, const QString& key) const
{
    const QString notWaiting = QStringLiteral("This task no longer waits for your decision.");
    const QString id = ActionKit::uuidSegment(task.id(), notWaiting);
    require(task.text(QStringLiteral("state")) == QLatin1String("waiting") &&
                task.text(QStringLiteral("reason")) == QLatin1String("consent"),
            notWaiting);
    require(offered(task, package), QStringLiteral("This card cannot remember that."));

    // Decline is the only refusal; the other three kinds all approve.
    QJsonObject body{{QStringLiteral("decision"), m_kind == Kind::Decline
                                                      ? QStringLiteral("decline")
                                                      : QStringLiteral("approve")},
                     {QStringLiteral("digest"), package.digest},
                     {QStringLiteral("requestKey"), key}};
    if (m_kind == Kind::AlwaysProject) {
        // A negative revision is sent as 0.
        body.insert(
            QStringLiteral("rememberPersonal"),
            QJsonObject{{QStringLiteral("expectedRevision"), std::max<qint64>(m_revision, 0)},
                        {QStringLiteral("confirmed"), true}});
    }
    if (m_kind == Kind::AllowProjects) {
        QJsonArray remembered;
        // offered() has already required a pending permission, so the array holds at least one
        // entry. A permission without a whole-number revision is sent with 0.
        for (const Record& permission : package.pending()) {
            remembered.append(QJsonObject{
                {QStringLiteral("projectId"), permission.text(QStringLiteral("projectId"))},
                {QStringLiteral("expectedRevision"),
                 ActionKit::wholeNumber(permission, QStringLiteral("revision")).value_or(0)}});
        }
        body.insert(QStringLiteral("rememberProjects"), remembered);
    }
    return Change::post(QStringLiteral("/api/agent-tasks/") + id + QStringLiteral("/consent"),
                        body);
}
