/*
 * Builds the requests that change how a registered folder may be used. The factories store the
 * choice unchecked, and change() checks it against the folder record it is given, whose id forms
 * the path. Turning a grant off is a patch of one field to false, while a project's policy is a
 * put under the folder's path.
 */
#include "client/actions/FolderAction.h"

#include "client/actions/ActionKit.h"

using ActionKit::require;

namespace {

bool isPolicy(const QString& policy)
{
    return policy == QLatin1String("allow") || policy == QLatin1String("ask") ||
           policy == QLatin1String("deny");
}

Change grantOff(const QString& path, const QString& grant)
{
    return Change::patch(path, QJsonObject{{grant, false}});
}

} // namespace

FolderAction FolderAction::project(Record entry, QString policy)
{
    FolderAction action(Kind::Project);
    action.m_entry = std::move(entry);
    action.m_policy = std::move(policy);
    return action;
}

FolderAction FolderAction::turnOffAppControl()
{
    return FolderAction(Kind::TurnOffAppControl);
}

FolderAction FolderAction::turnOffTavro()
{
    return FolderAction(Kind::TurnOffTavro);
}

Change FolderAction::change(const Record& folder) const
{
    const QString path = QStringLiteral("/api/voda/workspaces/") +
                         ActionKit::uuidSegment(folder.text(QStringLiteral("id")),
                                                QStringLiteral("Folder unavailable."));
    switch (m_kind) {
    case Kind::Project:
        return projectChange(path);
    case Kind::TurnOffAppControl:
        // The record passed in decides: a grant it does not show as on is refused and no request
        // is built.
        require(ActionKit::isTrue(folder, QStringLiteral("appControl")),
                QStringLiteral("App control is already off."));
        return grantOff(path, QStringLiteral("appControl"));
    case Kind::TurnOffTavro:
        require(ActionKit::isTrue(folder, QStringLiteral("tavroDelegation")),
                QStringLiteral("Tavro is already off here."));
        return grantOff(path, QStringLiteral("tavroDelegation"));
    }
    Q_UNREACHABLE();
}

Change FolderAction::projectChange(const QString& path) const
{
    const QString refusal = QStringLiteral("Choose a project and a choice.");
    // The project id comes from the stored entry, not from the folder. A bad id and an unknown
    // policy share one refusal text.
    const QString project =
        ActionKit::uuidSegment(m_entry.text(QStringLiteral("projectId")), refusal);
    require(isPolicy(m_policy), refusal);
    // An entry without a usable revision still goes out, with 0 as expectedRevision.
    const qint64 revision = ActionKit::wholeNumber(m_entry, QStringLiteral("revision")).value_or(0);
    return Change::put(path + QStringLiteral("/projects/") + project,
                       QJsonObject{{QStringLiteral("policy"), m_policy},
                                   {QStringLiteral("expectedRevision"), revision}});
}
