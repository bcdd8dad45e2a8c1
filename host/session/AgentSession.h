#pragma once

#include "client/async/Cancellation.h"
#include "host/HostError.h"
#include "host/runtime/LaunchMark.h"
#include "host/session/Session.h"
#include "host/session/SessionMeta.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class PiInput;
class SessionHost;
struct PiRuntime;

// The agent session of one chat hosted on this computer: its folder with "meta.json" and the
// agent's journal "session.jsonl", the numbered session events and their relay to Vudi, the
// replication of the journal, and Vudi's prompt commands from admission to their outcome.
// Lives on the host's thread; nothing in it is locked.
class AgentSession : public Session
{
public:
    // One recorded session event with its generation and number.
    struct Entry
    {
        qint64 generation = 0;
        qint64 seq = 0;
        QJsonObject event;
    };

    // An admitted prompt waiting to be written to the agent.
    struct Prompt
    {
        QString id;
        QJsonObject payload;
        bool tavro = false;
    };

    // An open question of the agent and the generation it arrived in.
    struct Question
    {
        QJsonObject record;
        qint64 generation = 0;
    };

    // How a question was settled: by an answer (its request key and response), a stop or the
    // agent's exit (no key, no response).
    struct Resolution
    {
        QString key;
        // "answered", "cancelled" or "expired".
        QString outcome;
        // "vudi", "tavro" or "host".
        QString by;
        std::optional<QJsonObject> response;
    };

    // A stop waiting for its finish; stops arriving meanwhile join the first one.
    struct PendingStop
    {
        // Vudi's frame; empty for a stop the host makes itself.
        QJsonObject frame;
        QString key;
        QString by;
    };

    // The two loopback keys of one launch.
    struct Keys
    {
        QString model;
        QString internal;
    };

    // Reports how a sweep of marked processes ended: whether none is left, how many were killed.
    using SweepDone = std::function<void(bool clean, int killed)>;

    // Events kept for resends; older ones are lost.
    static constexpr qsizetype journalLimit = 20'000;
    // Commands remembered in "meta.json".
    static constexpr qsizetype commandLimit = 512;
    // Events larger than this, as compact JSON, reach Vudi as a stub.
    static constexpr qsizetype eventLimit = 523'264;
    static constexpr std::chrono::seconds promptTimeout{1800};
    static constexpr std::chrono::milliseconds markerInterval{100};
    static constexpr int markerRetries = 20;
    // Time-outs of the handshake's requests and of an abort.
    static constexpr std::chrono::seconds requestTimeout{30};
    static constexpr std::chrono::seconds authTimeout{630};
    // A stop waits this long for the in-flight prompt's answer, and sweeps early after this.
    static constexpr std::chrono::seconds stopPatience{30};
    static constexpr std::chrono::seconds earlySweep{5};
    // A terminated agent that still runs after this is killed.
    static constexpr std::chrono::seconds killDelay{3};
    // An agent that ends before it became ready is started again after a wait that doubles from
    // the first to the longest; from this many such ends in a row on, the queued prompts fail
    // with the agent's reason instead of waiting for another start.
    static constexpr std::chrono::seconds firstRestartDelay{1};
    static constexpr std::chrono::seconds longestRestartDelay{30};
    static constexpr int startAttempts = 4;
    // Resolved questions remembered for repeated answers.
    static constexpr qsizetype resolvedLimit = 256;
    // Key prefixes: letters, digits and "_" only, as the agent reads "$" and "!" in keys itself.
    static constexpr const char* modelKeyPrefix = "vmk_";
    static constexpr const char* internalKeyPrefix = "vik_";

    // Creates the session folder <home>/"sessions"/<chat id> (mode 0700) and, when `fresh`,
    // writes "meta.json". Either failure is thrown.
    AgentSession(SessionHost& host, SessionMeta meta, bool fresh);
    ~AgentSession() override;

    AgentSession(const AgentSession&) = delete;
    AgentSession& operator=(const AgentSession&) = delete;

    // Makes the real sessions for the Voda host.
    static Factory factory();

    // Failure codes after which the same prompt may simply be sent again; Vudi hears them as
    // "prompt_refused".
    static const QSet<QString>& retryable();
    // Event types only the host itself may record; an agent event of one of them is dropped.
    static const QSet<QString>& facts();
    // The event as Vudi gets it: bulky parts dropped, oversized events replaced by a stub.
    static QJsonObject slim(const QJsonObject& event);

    // KeyHolder
    QString chatId() const override { return m_meta.chatId; }
    qint64 generation() const override { return m_meta.generation; }

    // Session
    const SessionMeta& meta() const override { return m_meta; }
    SessionMeta& meta() override { return m_meta; }
    QString dir() const override { return m_dir; }
    std::optional<QJsonObject> controller() const override { return m_controller; }
    void setController(QJsonObject frame) override { m_controller = std::move(frame); }
    bool running() const override { return m_running; }
    bool ready() const override { return m_ready; }
    int questionCount() const override { return int(m_questions.size()); }
    bool delivering() const override { return m_inFlight.has_value(); }
    int queued() const override { return int(m_prompts.size()); }
    bool starting() const override { return m_starting; }
    std::optional<QString> lastError() const override { return m_lastError; }
    QJsonObject hello() const override;
    void command(QJsonObject frame, QJsonObject payload) override;
    void stop(QJsonObject frame, QString by) override;
    void answer(QJsonObject frame) override;
    void resume(Cursor cursor, SessionMeta::Replica replica) override;
    void replicated(QJsonObject ack) override;
    void failQueued(QString code, QString message) override;
    void detach() override;
    void withdraw() override;
    void abandonLaunch() override;
    void end() override;
    void shutdown(std::function<void(bool clean)> done) override;

    // The session's settings from Vudi; an empty object when there are none or they are not a
    // JSON object.
    QJsonObject config() const;
    // Records a session event under `generation` (the current one when absent) and relays it
    // once Vudi's cursor is known.
    void note(const QJsonObject& event, std::optional<qint64> generation = std::nullopt);
    // One event the agent printed, other than an answer to the host's own requests.
    void event(const QString& type, const QJsonObject& event);
    // Starts a replication pass of the agent's journal when one is due and possible.
    void replicate();
    // Hands the next queued prompt to the agent when it is ready and nothing else is in flight.
    void deliver();
    // The marker watch for one "message_end" event of the agent.
    void watchMarker(const QJsonObject& event);
    // A chunk of the agent's standard output: complete lines are answers or events.
    void read(const QByteArray& data);

    const std::deque<Entry>& journal() const { return m_journal; }
    std::optional<Cursor> cursor() const { return m_cursor; }
    bool replicating() const { return m_replicating; }
    // Whether a pass is still reading the journal, off the host's thread.
    bool readingJournal() const { return m_journalReads > 0; }
    const QSet<QString>& lost() const { return m_lost; }
    const QList<Prompt>& prompts() const { return m_prompts; }
    std::optional<QString> inFlight() const { return m_inFlight; }
    const QHash<QString, Resolution>& resolved() const { return m_resolved; }
    bool cleaning() const { return m_cleaning; }
    // Agents in a row that ended before they became ready.
    int failedStarts() const { return m_failedStarts; }
    // The wait before the start that follows `failedStarts` such ends.
    static std::chrono::milliseconds restartDelay(int failedStarts);
    // The earlier launches whose sweep was not clean, by marker.
    const QMap<QString, LaunchMark>& unresolved() const { return m_unresolved; }
    // The loopback keys of the latest launch.
    const Keys& keys() const { return m_keys; }

protected:
    using Answer = std::function<void(const QJsonObject& answer)>;

    // Starts the agent: runtime, extension, folder sync and grant check, then the launch.
    // Nothing while a start is under way, an exit is being cleaned up after or an agent exists.
    virtual void startEngine();
    // Sends the agent one request and hands its answer, or a failed answer of the same shape
    // (time-out, withdrawn, exited), to `answer` exactly once, on the host's thread.
    virtual void call(QJsonObject request, std::chrono::milliseconds timeout, Answer answer);
    // Sends the agent one command without awaiting an answer; nothing when no agent runs.
    virtual void write(QJsonObject command);
    // Ends the processes of the launch except `keep`, without blocking the host's thread, and
    // reports on it.
    virtual void sweep(LaunchMark launch, std::optional<qint64> keep, SweepDone done);
    // The running agent's process id; absent when no agent process exists.
    virtual std::optional<qint64> agentPid() const;
    // Sweeps the launches one after another, each sparing nothing; a clean one leaves
    // `unresolved`. `done` gets `clean` and `killed` combined with every sweep's.
    void recheck(QList<LaunchMark> launches, bool clean, int killed, SweepDone done);
    // The agent finished its handshake: delivery may go on.
    void becomeReady();

    SessionHost& host() { return m_host; }

private:
    void save();
    bool trySave();
    void relay(qint64 generation, qint64 seq, const QJsonObject& event);
    std::optional<HostError> refusal(bool tavro) const;
    void receipt(const QString& id, bool given);
    void fail(const QString& id, const QString& code, const QString& message);
    void resend(const QString& id);
    void settle(const QString& id, const QJsonObject& answer);
    SessionMeta::Command* find(const QString& id);
    QString journalPath() const;
    QCoro::Task<void> replicatePass(quint64 pass);
    // Ends the pass in flight: one started later is not mixed up with it.
    void endPass();
    QCoro::Task<void> lookForMarker(QString id, QString nonce, QByteArray line, qint64 generation);

    // The agent's start and launch.
    QCoro::Task<void> prepare(qint64 token);
    void launch(const PiRuntime& runtime, const QString& extension);
    void failStart(const QString& message);
    // After too many agents ended before they became ready: the queued prompts fail with why.
    void giveUpStarting(const QString& reason);
    // The handshake of the launch with engine number `engine`.
    void handshake(qint64 engine);
    // The agent process of the launch with this generation ended.
    void exited(QProcess* process, qint64 generation, const LaunchMark& launch);

    // Questions settled by an answer, a stop or an exit; the oldest is forgotten past the limit.
    void resolve(const QString& id, Resolution resolution);
    // The clean-up and the finish of the pending stops.
    void cleanUp(const QString& by);
    void finishStops(bool abortAcked, bool idle, bool clean, int killed);

    SessionHost& m_host;
    SessionMeta m_meta;
    QString m_dir;
    QHash<qint64, qint64> m_seq;
    std::deque<Entry> m_journal;
    std::optional<Cursor> m_cursor;
    bool m_replicating = false;
    // Raised whenever a pass ends, so that a journal read finishing later is dropped.
    quint64 m_pass = 0;
    int m_journalReads = 0;
    // The memory the last pass read the journal into and wrote its texts into, for the next one.
    QByteArray m_journalBuffer;
    QList<QByteArray> m_frameTexts;
    qint64 m_launchToken = 0;
    bool m_resumed = false;
    bool m_ready = false;
    bool m_starting = false;
    QList<Prompt> m_prompts;
    std::optional<QString> m_inFlight;
    QList<std::function<void()>> m_answered;
    QSet<QString> m_lost;
    bool m_running = false;
    QHash<QString, Question> m_questions;
    std::optional<QJsonObject> m_controller;
    std::optional<QString> m_lastError;

    // The agent process and its pipes.
    QPointer<QProcess> m_process;
    std::shared_ptr<PiInput> m_input;
    QByteArray m_buffer;
    QByteArray m_stderrTail;
    qint64 m_rpcNext = 0;
    // A request waiting for its answer, and the cancellation of its time-out.
    struct Waiting
    {
        Answer answer;
        Cancellation timeout;
    };
    QHash<QString, Waiting> m_waiting;
    qint64 m_engine = 0;
    LaunchMark m_launch;
    Keys m_keys;
    bool m_cleaning = false;
    QList<SweepDone> m_afterExit;
    QMap<QString, LaunchMark> m_unresolved;
    // A stop, a shutdown or the host itself asked the current process to end.
    bool m_ending = false;
    // The handshake ended the current process: its start failed.
    bool m_handshakeFailed = false;
    int m_failedStarts = 0;

    // Questions resolved lately, and their ids oldest first.
    QHash<QString, Resolution> m_resolved;
    std::deque<QString> m_resolvedOrder;
    QList<PendingStop> m_stops;
    // The generation the pending stops report.
    qint64 m_stopGeneration = 0;

    // Cancelled when the session goes away, ending its timers.
    Cancellation m_life;

    // agentcore
    QCoro::Task<void> expire(QString id, std::chrono::milliseconds timeout, Cancellation timer);
    // Takes the request's callback, ending its time-out; empty when it was settled already.
    Answer settleRequest(const QString& id);
    QCoro::Task<void> killLater(QPointer<QProcess> process, qint64 pid);
    // Parent of this session's agent processes and context of their callbacks: when the session
    // goes, the callbacks go first, then the processes are killed.
    struct Reaper
    {
        void operator()(QObject* owner) const;
    };
    std::unique_ptr<QObject, Reaper> m_processes{new QObject};
};
