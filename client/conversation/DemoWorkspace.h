#pragma once

#include "client/conversation/Session.h"

#include <QList>
#include <QString>
#include <QUuid>

// A sample of Voda work that needs no server, shown while offline. Everything stays in memory
// and the assistant's answers are canned.
class DemoWorkspace
{
public:
    DemoWorkspace();

    const QString& name() const { return m_name; }
    // Newest first once the person starts new ones.
    QList<VelquarinClient::Session> sessions;

    QUuid startSession();
    // Sends the session's draft; false when there is no such session or nothing to send.
    bool send(const QUuid& session);

    // The longest title the first message gives a new session, in user-perceived characters.
    static constexpr qsizetype titleLength = 48;

private:
    QString m_name;
};
