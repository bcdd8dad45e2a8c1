/*
 * Answers the composer's questions and carries out its controls without storing state of its own.
 * The queries read through the screen at the moment of the call: the chat's draft, the drafts'
 * epochs and the delivery's set of chats being sent. Edits go to Drafts as small functions applied
 * to the stored draft, and sends are started detached on Delivery, so their outcome comes back
 * through those shared objects and not as a return value.
 */
#include "app/conversation/Composer.h"

#include "app/conversation/ConversationView.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"
#include "client/api/JsonInteger.h"
#include "client/async/TaskSlot.h"

#include <QJsonObject>

namespace {

// A coroutine can outlive the call that starts it, so the chat is taken by value and lives in the
// coroutine's frame; a reference to the caller's record could dangle.
QCoro::Task<void> sendingAsNew(Drafts* drafts, Delivery* delivery, Record chat)
{
    // The lambda changes no field; what counts is that the draft goes through an edit before it is
    // sent.
    drafts->edit(chat, [](PromptDraft&) {});
    co_await delivery->send(std::move(chat));
}

} // namespace

bool Composer::disabled() const
{
    return m_screen.parts().delivery.sending().contains(m_screen.chatId());
}

bool Composer::showsStaleControl() const
{
    return m_screen.stale();
}

bool Composer::showsDelivery() const
{
    return m_screen.running();
}

bool Composer::followUp() const
{
    return m_screen.draft().followUp;
}

QList<DraftFile> Composer::files() const
{
    return m_screen.draft().files;
}

QString Composer::text() const
{
    return m_screen.draft().text;
}

qint64 Composer::epoch() const
{
    return m_screen.parts().drafts.composerEpoch().value(m_screen.chatId(), 0);
}

// A conflict blocks the plain send and leaves sendAsNew(), which does not ask this method, as the
// way out.
bool Composer::sendEnabled() const
{
    const PromptDraft draft = m_screen.draft();
    return !draft.empty() && !m_screen.stale() && !draft.conflict &&
           m_screen.parts().openChat.connected();
}

// The order of the tests is the priority: a draft with both a conflict and an attempt shows
// Sending while it is posted and Conflict afterwards.
Composer::Status Composer::status() const
{
    if (disabled())
        return Status::Sending;
    const PromptDraft draft = m_screen.draft();
    if (draft.conflict)
        return Status::Conflict;
    if (draft.attempt)
        return Status::NotConfirmed;
    return Status::None;
}

QString Composer::statusText() const
{
    switch (status()) {
    case Status::Sending:
        return tr("Sending\u2026");
    case Status::Conflict:
        return tr("This message was changed after it may have been sent.");
    case Status::NotConfirmed:
        return tr("Not confirmed yet. Send retries it; editing makes it a new message.");
    case Status::None:
        break;
    }
    return {};
}

std::optional<QString> Composer::heldLine() const
{
    const PromptDraft draft = m_screen.draft();
    if (!draft.holding())
        return std::nullopt;
    return tr("Added after this message is delivered: ") +
           (draft.heldText.isEmpty() ? tr("shared files") : draft.heldText);
}

void Composer::type(const QString& text, qint64 editorEpoch)
{
    m_screen.parts().drafts.typeMessage(text, m_screen.chat(), editorEpoch);
}

void Composer::setFollowUp(bool followUp)
{
    m_screen.parts().drafts.edit(m_screen.chat(),
                                 [followUp](PromptDraft& draft) { draft.followUp = followUp; });
}

void Composer::remove(const QUuid& file)
{
    m_screen.parts().drafts.edit(m_screen.chat(), [file](PromptDraft& draft) {
        draft.files.removeIf([&](const DraftFile& each) { return each.id() == file; });
    });
}

// Once the revision is adopted the view's stale() compares equal again: a draft at 4 under a chat
// at 5 becomes 5.
void Composer::keepDraft()
{
    Drafts& drafts = m_screen.parts().drafts;
    if (!drafts.entries().contains(m_screen.chatId()))
        return;
    const std::optional<qint64> revision = jsonInteger(
        m_screen.chat().execution().fields().value(QStringLiteral("controllerRevision")));
    drafts.change(m_screen.chatId(), [revision](PromptDraft& draft) { draft.revision = revision; });
}

void Composer::send()
{
    // Tested again here because the keyboard reaches this method without going through the Send
    // button.
    if (!sendEnabled())
        return;
    m_screen.setFollow(true);
    runDetached(m_screen.parts().delivery.send(m_screen.chat()), QStringLiteral("send the prompt"));
}

void Composer::sendAsNew()
{
    runDetached(sendingAsNew(&m_screen.parts().drafts, &m_screen.parts().delivery, m_screen.chat()),
                QStringLiteral("send the prompt as new"));
}

void Composer::showPhoto(const DraftFile& file)
{
    m_screen.setPreview(file);
}
