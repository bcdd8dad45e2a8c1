#pragma once

#include "app/computers/ComputersRequest.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

// The computers screens over a workspace of the fake server: what they closed the sheet with,
// the computers whose sessions they asked for, and how often the session was ended.
class ComputersFixture : public WorkspaceFixture
{
protected:
    ComputersFixture()
    {
        workspace->setOnExpiry([this] { ++expiries; });
    }

    ComputersRequest request()
    {
        Workspace* shown = workspace.get();
        return ComputersRequest{
            api,
            workspace->chatList(),
            workspace->openChat(),
            workspace->drafts(),
            workspace->alerts(),
            workspace->controller(),
            [shown] { return shown->account(); },
            [this](std::optional<Record> chat) { finished.append(chat); },
            [this](const QString& device) { sessionsOf.append(device); },
        };
    }

    // Lets queued work and detached tasks run.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    QList<std::optional<Record>> finished;
    QStringList sessionsOf;
    int expiries = 0;
};

inline Record computer(const char* fields)
{
    return Record(QJsonDocument::fromJson(QByteArray(fields)).object());
}
