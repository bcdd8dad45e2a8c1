/*
 * Holds one action on a work item and turns it into a request. Each factory stores the kind, and
 * for an answer or a move also its value. change() first needs a usable id and revision, then
 * tests the permission flag for that kind in the item's "can" record. Steps of the running work
 * share one control endpoint, while offers, priority, asking to stop and feedback have paths of
 * their own.
 */
#include "client/actions/BoardAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

const QString gone = QStringLiteral("This action is no longer available.");

bool allowed(const Record& item, const QString& flag)
{
    // The flags come with the item, so the answer is only as fresh as the record that was read.
    return ActionKit::isTrue(item.object(QStringLiteral("can")), flag);
}

// A step of the item's work; every one carries the revision and the request key.
Change control(const QString& base, const QString& action, qint64 revision, const QString& key)
{
    return Change::post(base + QStringLiteral("/control"),
                        QJsonObject{{QStringLiteral("action"), action},
                                    {QStringLiteral("expectedRevision"), revision},
                                    {QStringLiteral("requestKey"), key}});
}

Change emptyPost(const QString& path)
{
    // Sends an empty JSON object, with neither revision nor request key.
    return Change::post(path, QJsonObject{});
}

} // namespace

BoardAction BoardAction::answer(QString text)
{
    BoardAction action(Kind::Answer);
    action.m_text = std::move(text);
    return action;
}

BoardAction BoardAction::front(qint64 priority)
{
    // The number is sent as given, without a range check, so it should come from Board::front for
    // the same item.
    BoardAction action(Kind::Front);
    action.m_priority = priority;
    return action;
}

BoardAction BoardAction::start()
{
    return BoardAction(Kind::Start);
}

BoardAction BoardAction::dismiss()
{
    return BoardAction(Kind::Dismiss);
}

BoardAction BoardAction::stop()
{
    return BoardAction(Kind::Stop);
}

BoardAction BoardAction::retry()
{
    return BoardAction(Kind::Retry);
}

BoardAction BoardAction::allowChanges()
{
    return BoardAction(Kind::AllowChanges);
}

BoardAction BoardAction::keepReadOnly()
{
    return BoardAction(Kind::KeepReadOnly);
}

BoardAction BoardAction::proceed()
{
    return BoardAction(Kind::Proceed);
}

BoardAction BoardAction::askToStop()
{
    return BoardAction(Kind::AskToStop);
}

BoardAction BoardAction::notHelpful()
{
    return BoardAction(Kind::NotHelpful);
}

Change BoardAction::change(const Record& item, const QString& key) const
{
    const QString refresh = QStringLiteral("Refresh the Board and try again.");
    const QString base =
        QStringLiteral("/api/work-items/") + ActionKit::uuidSegment(item.id(), refresh);
    const std::optional<qint64> revision = ActionKit::wholeNumber(item, QStringLiteral("revision"));
    // Needed for every kind, even those that do not send it, so an item without a revision allows
    // no action at all.
    require(revision.has_value(), refresh);

    switch (m_kind) {
    case Kind::Answer: {
        // The text is trimmed here and not in the factory, so two answers that differ only in
        // outer blanks are unequal as actions but send the same text.
        const QString text = TextRules::trimmed(m_text);
        require(!text.isEmpty(), QStringLiteral("Write an answer."));
        require(allowed(item, QStringLiteral("answer")), gone);
        Change request = control(base, QStringLiteral("answer"), *revision, key);
        // Adds to the body that control() has just filled; the other control steps have no field
        // beyond its three.
        request.body->insert(QStringLiteral("text"), text);
        return request;
    }
    case Kind::Front: {
        const QString state = item.text(QStringLiteral("state"));
        // The flag alone is not enough: the item must also be waiting its turn, as "queued" or
        // "next". Either failure gives the same sentence.
        require(allowed(item, QStringLiteral("bump")) &&
                    (state == QLatin1String("queued") || state == QLatin1String("next")),
                QStringLiteral("Only the project owner can move queued work."));
        // Carries the revision but not the request key, unlike the control steps.
        return Change::patch(base + QStringLiteral("/priority"),
                             QJsonObject{{QStringLiteral("priority"), m_priority},
                                         {QStringLiteral("expectedRevision"), *revision}});
    }
    case Kind::Start:
        require(allowed(item, QStringLiteral("accept")),
                QStringLiteral("This offer can no longer be started."));
        // The reverse of the priority change: the request key goes along and the revision does
        // not.
        return Change::post(base + QStringLiteral("/accept"),
                            QJsonObject{{QStringLiteral("requestKey"), key}});
    case Kind::Dismiss:
        require(allowed(item, QStringLiteral("dismiss")),
                QStringLiteral("This offer can no longer be dismissed."));
        return emptyPost(base + QStringLiteral("/dismiss"));
    case Kind::Stop:
        require(allowed(item, QStringLiteral("stop")), gone);
        return control(base, QStringLiteral("stop"), *revision, key);
    case Kind::Retry:
        require(allowed(item, QStringLiteral("retry")), gone);
        return control(base, QStringLiteral("retry"), *revision, key);
    // This and the next kind are the two answers to one question. They share the "allowWrite" flag
    // and differ only in the action they send.
    case Kind::AllowChanges:
        require(allowed(item, QStringLiteral("allowWrite")), gone);
        return control(base, QStringLiteral("allow_write"), *revision, key);
    case Kind::KeepReadOnly:
        require(allowed(item, QStringLiteral("allowWrite")), gone);
        return control(base, QStringLiteral("deny_write"), *revision, key);
    case Kind::Proceed:
        // Both the flag and the action are called "continue", a reserved word in C++ that cannot
        // name the factory.
        require(allowed(item, QStringLiteral("continue")), gone);
        return control(base, QStringLiteral("continue"), *revision, key);
    case Kind::AskToStop:
        require(allowed(item, QStringLiteral("askToStop")),
                QStringLiteral("Only members can ask to stop this work."));
        return emptyPost(base + QStringLiteral("/ask-to-stop"));
    case Kind::NotHelpful:
        require(allowed(item, QStringLiteral("notHelpful")),
                QStringLiteral("This result can no longer be marked."));
        return emptyPost(base + QStringLiteral("/not-helpful"));
    }
    // A new kind needs its own case with a return, since reaching this point is undefined
    // behaviour.
    Q_UNREACHABLE();
}
