/*
 * Answers what a demo session's screen shows and allows, keeping only the session's id and a
 * reference to the workspace. Draft and messages live in the workspace, so changes made elsewhere
 * show up at the next call, and the workspace has to outlive this object.
 */
#include "app/demo/SessionView.h"

#include "app/demo/WorkspaceView.h"
#include "client/text/TextRules.h"

SessionView::SessionView(WorkspaceView& workspace, QUuid session)
    : m_workspace(workspace), m_session(session)
{}

VelquarinClient::Session SessionView::session() const
{
    for (const VelquarinClient::Session& each : m_workspace.workspace().sessions)
        if (each.id == m_session)
            return each;
    // An id that is no longer found gives a session without messages or change, so the empty state
    // shows and no test is offered.
    return {};
}

QString SessionView::draft() const
{
    return m_workspace.draft(m_session);
}

void SessionView::setDraft(const QString& draft)
{
    m_workspace.setDraft(m_session, draft);
}

bool SessionView::canSend() const
{
    return !TextRules::trimmed(draft()).isEmpty();
}

void SessionView::send()
{
    m_workspace.send(m_session);
}

bool SessionView::showsEmptyState() const
{
    return session().messages.isEmpty();
}

bool SessionView::showsPatchUnder(qsizetype index) const
{
    const VelquarinClient::Session shown = session();
    return shown.change && index == 1 && shown.messages.size() >= 2;
}

bool SessionView::offersTest() const
{
    const VelquarinClient::Session shown = session();
    return shown.change && shown.messages.size() == 2;
}

bool SessionView::canSuggestTest() const
{
    return offersTest() && draft().isEmpty();
}

void SessionView::suggestTest()
{
    // Without this check a suggestion would overwrite a draft the person had started.
    if (!canSuggestTest())
        return;
    // Sending passes only the session's id, so the request has to be stored as the draft first.
    setDraft(testRequest());
    send();
}

QString SessionView::testRequest()
{
    return QStringLiteral("Suggest a test for this change.");
}
