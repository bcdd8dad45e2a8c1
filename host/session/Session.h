#pragma once

#include "host/gateway/KeyHolder.h"
#include "host/session/SessionMeta.h"
#include "host/signing/Base64URL.h"

#include <QByteArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class SessionHost;

// One agent session of a chat on this computer, as the host holds it: the host keeps one per
// chat id, hands it Vudi's frames and reads what its status shows. Lives on the host's thread;
// every call and callback happens there. Its two loopback keys are entered in the gateway under
// the session itself (a KeyHolder), so the host drops them by identity when the agent ends.
class Session : public KeyHolder
{
public:
    // Vudi's position in the session's events: the last event it holds.
    struct Cursor
    {
        qint64 generation = 0;
        qint64 seq = 0;
    };

    // Makes the session of a stored or new record; with `fresh`, writes its "meta.json". Creates
    // the session folder (mode 0700) when missing; throws when that or the write fails, and then
    // no session exists. Launches no agent.
    using Factory =
        std::function<std::shared_ptr<Session>(SessionHost& host, SessionMeta meta, bool fresh)>;

    ~Session() override = default;

    // The persisted record. The host changes only its config ("reconfigure") and then writes it.
    virtual const SessionMeta& meta() const = 0;
    virtual SessionMeta& meta() = 0;
    // The session folder, <home>/"sessions"/<chat id>.
    virtual QString dir() const = 0;

    // The last "controller" frame the host applied to the session.
    virtual std::optional<QJsonObject> controller() const = 0;
    virtual void setController(QJsonObject frame) = 0;

    // The agent is in a turn, from its start until it settles.
    virtual bool running() const = 0;
    // The agent process is up and answered its handshake.
    virtual bool ready() const = 0;
    // How many of the agent's questions are open.
    virtual int questionCount() const = 0;
    // A prompt is being delivered to the agent now.
    virtual bool delivering() const = 0;
    // How many prompts wait for delivery.
    virtual int queued() const = 0;
    // The agent process is being launched.
    virtual bool starting() const = 0;
    // The session's last error sentence.
    virtual std::optional<QString> lastError() const = 0;

    // Busy while the agent has or waits for work, or is being started.
    bool busy() const { return running() || delivering() || queued() > 0 || starting(); }

    // The summary for the channel's "hello" and "sessions" frames. Has no effect, cannot fail.
    virtual QJsonObject hello() const = 0;

    // Vudi's "command" (for a chunked one, its final chunk) with the whole prompt. The host has
    // checked the chat id, a valid command id and the kind "prompt"; refusals go to Vudi.
    virtual void command(QJsonObject frame, QJsonObject payload) = 0;
    // A stop: Vudi's "stop" frame with `by` "vudi", or an empty frame with `by` "host".
    virtual void stop(QJsonObject frame, QString by) = 0;
    // Vudi's "answer" to one of the agent's open questions.
    virtual void answer(QJsonObject frame) = 0;
    // Vudi's "session.resume": resend the events after the cursor, replicate from the replica.
    virtual void resume(Cursor cursor, SessionMeta::Replica replica) = 0;
    // Vudi's "replicate.ack" frame, or all zeros with an empty digest when Vudi holds nothing.
    virtual void replicated(QJsonObject ack) = 0;
    // Fails every prompt still queued, each reported to Vudi and recorded.
    virtual void failQueued(QString code, QString message) = 0;
    // Clears the replication cursor and in-flight mark when the channel leaves the online state.
    virtual void detach() = 0;
    // Drops the agent input not yet written; ends the agent at once when a write is under way.
    virtual void withdraw() = 0;
    // Invalidates a launch in progress (one that completes later is abandoned), and clears the
    // starting flag when no agent process exists.
    virtual void abandonLaunch() = 0;
    // Asks the agent process, when there is one, to terminate, and kills it 3 s later.
    virtual void end() = 0;
    // Fails the queued prompts, invalidates a launch, ends the agent and calls `done` once, on the
    // host's thread: true when no agent process of the session remains.
    virtual void shutdown(std::function<void(bool clean)> done) = 0;

    // 32 random bytes in URL-safe Base64 without padding: 43 characters.
    static QString secret()
    {
        std::array<quint32, 8> words;
        QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
        return base64URL(QByteArray(reinterpret_cast<const char*>(words.data()), 32));
    }
};
