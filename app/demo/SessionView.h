#pragma once

#include "client/conversation/Session.h"

#include <QString>
#include <QUuid>

class WorkspaceView;

// The rules of one offline demo session's screen. It reads the session and its draft from the
// demo workspace on every call, so it always shows the current state, and sends nothing over
// the network.
class SessionView
{
public:
    SessionView(WorkspaceView& workspace, QUuid session);

    const QUuid& id() const { return m_session; }
    // The session as it is now; an empty one when it no longer exists.
    VelquarinClient::Session session() const;

    QString draft() const;
    void setDraft(const QString& draft);
    // "Send message": enabled while the draft holds more than blanks and line breaks.
    bool canSend() const;
    void send();

    // The session has no messages yet: the "New session" panel shows.
    bool showsEmptyState() const;
    // The suggested change is shown under the message at `index`: the second one.
    bool showsPatchUnder(qsizetype index) const;
    // "Suggest a test" is offered right after the sample exchange, and enabled only while the
    // composer is empty (a single blank counts as text).
    bool offersTest() const;
    bool canSuggestTest() const;
    void suggestTest();

    static QString testRequest();

private:
    WorkspaceView& m_workspace;
    QUuid m_session;
};
