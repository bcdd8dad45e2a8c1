#include "app/workspace/Workspace.h"

namespace {

std::optional<qint64> controllerRevision(const Record& chat)
{
    return chat.execution().number(QStringLiteral("controllerRevision"));
}

} // namespace

void Workspace::edit(const Record& chat, const std::function<void(PromptDraft&)>& change)
{
    const std::optional<qint64> revision = controllerRevision(chat);
    changeDraft(chat.id(), [&](PromptDraft& draft) { draft.edit(revision, change); });
}

void Workspace::typeMessage(const QString& text, const Record& chat, qint64 editor)
{
    const QString id = chat.id();
    // The text of a prompt in flight, or typing into a composer that showed a sent prompt.
    if (m_sending.contains(id) || editor != m_composerEpoch.value(id, 0))
        return;
    const std::optional<qint64> revision = controllerRevision(chat);
    changeDraft(id, [&](PromptDraft& draft) { draft.updateText(text, revision); });
}
