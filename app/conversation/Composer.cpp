#include "app/conversation/Composer.h"

#include "app/conversation/ConversationView.h"
#include "app/workspace/Workspace.h"
#include "client/api/JsonInteger.h"
#include "client/async/TaskSlot.h"

#include <QJsonObject>

namespace {

QCoro::Task<void> sendingAsNew(Workspace* workspace, Record chat)
{
    workspace->drafts().edit(chat, [](PromptDraft&) {});
    co_await workspace->delivery().send(std::move(chat));
}

} // namespace

bool Composer::disabled() const
{
    return m_screen.workspace().delivery().sending().contains(m_screen.chatId());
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
    return m_screen.workspace().drafts().composerEpoch().value(m_screen.chatId(), 0);
}

bool Composer::sendEnabled() const
{
    const PromptDraft draft = m_screen.draft();
    return !draft.empty() && !m_screen.stale() && !draft.conflict &&
           m_screen.workspace().openChat().connected();
}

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
    m_screen.workspace().drafts().typeMessage(text, m_screen.chat(), editorEpoch);
}

void Composer::setFollowUp(bool followUp)
{
    m_screen.workspace().drafts().edit(
        m_screen.chat(), [followUp](PromptDraft& draft) { draft.followUp = followUp; });
}

void Composer::remove(const QUuid& file)
{
    m_screen.workspace().drafts().edit(m_screen.chat(), [file](PromptDraft& draft) {
        draft.files.removeIf([&](const DraftFile& each) { return each.id() == file; });
    });
}

void Composer::keepDraft()
{
    Workspace& workspace = m_screen.workspace();
    if (!workspace.drafts().entries().contains(m_screen.chatId()))
        return;
    const std::optional<qint64> revision = jsonInteger(
        m_screen.chat().execution().fields().value(QStringLiteral("controllerRevision")));
    workspace.drafts().change(m_screen.chatId(),
                              [revision](PromptDraft& draft) { draft.revision = revision; });
}

void Composer::send()
{
    if (!sendEnabled())
        return;
    m_screen.setFollow(true);
    runDetached(m_screen.workspace().delivery().send(m_screen.chat()),
                QStringLiteral("send the prompt"));
}

void Composer::sendAsNew()
{
    runDetached(sendingAsNew(&m_screen.workspace(), m_screen.chat()),
                QStringLiteral("send the prompt as new"));
}

void Composer::showPhoto(const DraftFile& file)
{
    m_screen.setPreview(file);
}
