/*
 * Builds the request for one action on a coworker, using its record for the id and the permission.
 * The kinds share one flag, which means archived, muted or homes kept, depending on the factory.
 * change() handles them in order of what they demand, so each later step can rely on the earlier
 * kinds having returned.
 */
#include "client/actions/CoworkerAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

using ActionKit::require;

CoworkerAction CoworkerAction::archive(bool archived)
{
    return CoworkerAction(Kind::Archive, archived);
}

CoworkerAction CoworkerAction::mute(bool muted)
{
    return CoworkerAction(Kind::Mute, muted);
}

CoworkerAction CoworkerAction::deleteCoworker(bool keepHomes, qint64 revision)
{
    return CoworkerAction(Kind::Delete, keepHomes, revision);
}

Change CoworkerAction::change(const Record& coworker) const
{
    const QString path =
        QStringLiteral("/api/agents/") +
        ActionKit::uuidSegment(coworker.id(), QStringLiteral("Coworker unavailable."));
    // Returns before the manager check: muting is open to people who cannot manage the coworker.
    if (m_kind == Kind::Mute)
        return Change::put(path + QStringLiteral("/prefs"),
                           QJsonObject{{QStringLiteral("muted"), m_flag}});

    require(ActionKit::isTrue(coworker, QStringLiteral("canManage")),
            QStringLiteral("Only its manager changes this coworker."));
    if (m_kind == Kind::Archive) {
        // Archiving uses the revision in the record, whereas deletion uses the one stored when the
        // person confirmed.
        const std::optional<qint64> revision =
            ActionKit::wholeNumber(coworker, QStringLiteral("revision"));
        require(revision && *revision > 0, QStringLiteral("Reload this coworker first."));
        return Change::post(
            path + (m_flag ? QStringLiteral("/archive") : QStringLiteral("/unarchive")),
            QJsonObject{{QStringLiteral("expectedRevision"), *revision}});
    }

    // Only Delete gets this far. A stored revision of 0 is refused.
    require(coworker.text(QStringLiteral("kind")) == QLatin1String("specialist") && m_revision > 0,
            QStringLiteral("Only a specialist can be deleted."));
    return Change::remove(
        path, std::nullopt,
        {{QStringLiteral("expectedRevision"), QString::number(m_revision)},
         {QStringLiteral("homes"), m_flag ? QStringLiteral("keep") : QStringLiteral("delete")}});
}
