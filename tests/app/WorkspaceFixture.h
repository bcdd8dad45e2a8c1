/*
 * Gives tests a Workspace whose VudiAPI talks to a FakeVudi server, with a manual clock and
 * preferences in memory. A test sets replies on `vudi`, drives the workspace and then reads its
 * parts. Draft writes leave through the saver made by saverFor() and end in a SaverLog, which can
 * refuse them or hold them open. The helpers below build the records and JSON lists that the tests
 * put in or serve.
 */
#pragma once

#include "app/workspace/Workspace.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "client/async/Wakeup.h"
#include "tests/app/PartWrites.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryPreferences.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

// The drafts saver's side: every call it got, and what it answers. With `holding` set, a call
// stays open until release().
struct SaverLog
{
    QList<std::optional<DraftSnapshot>> calls;
    bool answer = true;
    bool holding = false;
    // One wakeup per held call, shared with the coroutine that waits on it.
    QList<std::shared_ptr<Wakeup>> open;

    void release()
    {
        // The list is emptied before firing, because a resumed call can lead straight to the next
        // write, which adds to `open`. That new call then waits for the next release().
        const auto waiting = std::exchange(open, {});
        for (const auto& call : waiting)
            call->fire();
    }
};

// Takes the log by value, so the coroutine's frame keeps it alive while the call is held.
inline QCoro::Task<bool> recordSave(std::shared_ptr<SaverLog> log,
                                    std::optional<DraftSnapshot> snapshot)
{
    log->calls.append(std::move(snapshot));
    if (log->holding) {
        auto call = std::make_shared<Wakeup>();
        log->open.append(call);
        co_await call->wait();
    }
    // Read after the wait: a test may still change the answer up to release().
    co_return log->answer;
}

inline Drafts::Saver saverFor(std::shared_ptr<SaverLog> log)
{
    // A plain function that passes the log on, so a held call does not depend on this lambda's
    // captures.
    return [log](std::optional<DraftSnapshot> snapshot) {
        return recordSave(log, std::move(snapshot));
    };
}

// How often a part announces a change of `what` from now on.
template <typename Part>
std::shared_ptr<int> announcements(const Part& part, typename Part::Change what)
{
    // Shared with the connection, which outlives this function. A signal that carries several
    // changes counts once if `what` is among them.
    auto count = std::make_shared<int>(0);
    QObject::connect(&part, &Part::changed, [count, what](typename Part::Changes changed) {
        if (changed.testFlag(what))
            ++*count;
    });
    return count;
}

// A missing revision or an empty title leaves the field out of the record, so tests can tell
// "none" from a value. Tests also use the result as a bare record with an id for devices, folders
// and models.
inline Record chatRecord(const QString& id, std::optional<qint64> revision = std::nullopt,
                         const QString& title = {})
{
    QJsonObject fields{{QStringLiteral("id"), id}};
    if (revision)
        fields.insert(QStringLiteral("execution"),
                      QJsonObject{{QStringLiteral("controllerRevision"), *revision}});
    if (!title.isEmpty())
        fields.insert(QStringLiteral("title"), title);
    return Record(fields);
}

inline QJsonArray idArray(const QStringList& ids)
{
    QJsonArray array;
    for (const QString& id : ids)
        array.append(QJsonObject{{QStringLiteral("id"), id}});
    return array;
}

class WorkspaceFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~WorkspaceFixture() override { api->close(); }

    WorkspaceFixture()
    {
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api = std::make_shared<VudiAPI>(Origin(vudi.originText()), QStringLiteral("cookie"),
                                        configuration, clock);
        workspace =
            makeWorkspace(Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}));
    }

    std::unique_ptr<Workspace> makeWorkspace(Record account)
    {
        return std::make_unique<Workspace>(api, std::move(account),
                                           Controller::application(QStringLiteral("client-1")),
                                           preferences, clock);
    }

    // Drafts kept in the secret store, as after restoring a saved sign-in.
    void keepDraftsWith(const std::shared_ptr<SaverLog>& log)
    {
        // The saver must be in place first, as keep(true) writes at once. That write is cleared
        // from the log, so tests count only their own.
        workspace->drafts().setSaver(saverFor(log));
        workspace->drafts().keep(true);
        log->calls.clear();
    }

    // Replaces the whole text of the chat's draft; it does not append.
    void type(const QString& chat, const QString& text)
    {
        workspace->drafts().change(chat, [&](PromptDraft& draft) { draft.updateText(text, {}); });
    }

    // Members are destroyed in reverse order, so the workspace goes before the API pointer, and
    // the server, clock and preferences outlast both.
    FakeVudi vudi;
    ManualClock clock;
    MemoryPreferences preferences;
    std::shared_ptr<VudiAPI> api;
    std::unique_ptr<Workspace> workspace;
};
