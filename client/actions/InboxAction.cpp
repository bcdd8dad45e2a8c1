/*
 * Turns an attention item into the POST request that settles it, once the item's kind and state
 * allow the action. A factory fixes the kind, and change() reads everything else from the record
 * passed in, so one action value can serve many items. Clearing a blocker goes to the attention
 * endpoint; dismiss and retry share one command path and differ in the action word and in one
 * extra check on dismiss.
 */
#include "client/actions/InboxAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

#include <QJsonArray>

using ActionKit::require;

InboxAction InboxAction::dismiss()
{
    return InboxAction(Kind::Dismiss);
}

InboxAction InboxAction::retry()
{
    return InboxAction(Kind::Retry);
}

InboxAction InboxAction::clearBlocker()
{
    return InboxAction(Kind::ClearBlocker);
}

Change InboxAction::change(const Record& item) const
{
    const QString kind = item.text(QStringLiteral("kind"));
    const QString state = item.text(QStringLiteral("state"));

    if (m_kind == Kind::ClearBlocker) {
        // The sequence is read as text: a number here is not a blocker this client knows.
        const QString seq = item.text(QStringLiteral("blockerSeq"));
        // All three must hold: a task in needs_input without a blockerSeq text is refused, so an
        // empty sequence is not posted.
        require(kind == QLatin1String("task") && state == QLatin1String("needs_input") &&
                    !seq.isEmpty(),
                QStringLiteral("This problem can\u2019t be dismissed."));
        return Change::post(QStringLiteral("/api/attention/blockers"),
                            QJsonObject{{QStringLiteral("seqs"), QJsonArray{seq}},
                                        {QStringLiteral("dismissed"), true}});
    }

    const QString gone = QStringLiteral("This message is no longer available.");
    require(kind == QLatin1String("command") &&
                (state == QLatin1String("recovery") || state == QLatin1String("failed")),
            gone);
    // Both ids become part of the URL path. A bad id gives the same message as a command in the
    // wrong state.
    const QString chatId = ActionKit::uuidSegment(item.text(QStringLiteral("chatId")), gone);
    const QString commandId = ActionKit::uuidSegment(item.text(QStringLiteral("commandId")), gone);
    // An update that never reached the chat has to arrive; it can only be sent again.
    if (m_kind == Kind::Dismiss)
        require(!item.text(QStringLiteral("key")).startsWith(QLatin1String("wake_failed:")),
                QStringLiteral("An update that did not arrive is sent again, not dismissed."));
    return Change::post(
        QStringLiteral("/api/chats/") + chatId + QStringLiteral("/commands/") + commandId,
        QJsonObject{{QStringLiteral("action"), m_kind == Kind::Dismiss ? QStringLiteral("dismiss")
                                                                       : QStringLiteral("retry")}});
}
