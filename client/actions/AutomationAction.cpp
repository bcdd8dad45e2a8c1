/*
 * Holds one chosen action on an automation and turns it into a request. A factory method fixes the
 * kind and stores the value that kind needs, and change() later checks the automation's record and
 * picks the HTTP method and path. The switch state and the run matter only to the kinds that set
 * them.
 */
#include "client/actions/AutomationAction.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

using ActionKit::require;

AutomationAction AutomationAction::toggle(bool on)
{
    AutomationAction action(Kind::Toggle);
    action.m_on = on;
    return action;
}

AutomationAction AutomationAction::cancel(Record run)
{
    AutomationAction action(Kind::Cancel);
    action.m_run = std::move(run);
    return action;
}

AutomationAction AutomationAction::run()
{
    return AutomationAction(Kind::Run);
}

AutomationAction AutomationAction::remove()
{
    return AutomationAction(Kind::Remove);
}

AutomationAction AutomationAction::newToken()
{
    return AutomationAction(Kind::NewToken);
}

Change AutomationAction::change(const Record& automation) const
{
    const QString refusal = QStringLiteral("Only its creator or the project owner manages it.");
    const QString base = QStringLiteral("/api/automations/") +
                         ActionKit::uuidSegment(automation.text(QStringLiteral("id")), refusal);
    // Checked before the switch, so the permission covers every kind, including a new one.
    require(ActionKit::isTrue(automation, QStringLiteral("canManage")), refusal);

    switch (m_kind) {
    case Kind::Toggle:
        return Change::patch(base, QJsonObject{{QStringLiteral("enabled"), m_on}});
    case Kind::Cancel: {
        // Both a run without a usable id and a run in another state than "queued" give this
        // sentence.
        const QString sentence = QStringLiteral("Only a queued prompt can be cancelled.");
        const QString run = ActionKit::uuidSegment(m_run.text(QStringLiteral("id")), sentence);
        require(m_run.text(QStringLiteral("status")) == QLatin1String("queued"), sentence);
        return Change::remove(base + QStringLiteral("/runs/") + run);
    }
    case Kind::Run:
        // A prompt of blanks counts as none, because it is trimmed before the test.
        require(!TextRules::trimmed(automation.text(QStringLiteral("prompt"))).isEmpty(),
                QStringLiteral("This automation has no saved prompt."));
        return Change::post(base + QStringLiteral("/run"));
    case Kind::Remove:
        return Change::remove(base);
    case Kind::NewToken:
        require(automation.text(QStringLiteral("kind")) == QLatin1String("webhook"),
                QStringLiteral("Only a webhook has a token."));
        return Change::post(base + QStringLiteral("/token"));
    }
    // Each kind returns from its case, so a new one must do so too; running on to this point is
    // undefined behaviour.
    Q_UNREACHABLE();
}
