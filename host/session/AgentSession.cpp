/*
 * Holds one chat's session state, saves its metadata and describes it to Vudi. Commands without an
 * outcome are marked as lost at construction, and the hello later reports them as given to the
 * agent. Session events pass through a single recorder that numbers them per generation, keeps a
 * bounded history and relays those beyond Vudi's cursor.
 */
#include "host/session/AgentSession.h"

#include "host/HostError.h"
#include "host/session/SessionHost.h"
#include "host/store/HostPaths.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The command summaries and question ids the hello carries at most.
constexpr qsizetype helloCommands = 64;
constexpr qsizetype helloQuestions = 256;

} // namespace

AgentSession::AgentSession(SessionHost& host, SessionMeta meta, bool fresh)
    : m_host(host), m_meta(std::move(meta))
{
    // Runs on the metadata as passed in, so these are commands from before this object existed
    // whose result is unknown.
    for (const SessionMeta::Command& command : std::as_const(m_meta.commands))
        if (!command.outcome)
            m_lost.insert(command.id);
    m_dir = HostPaths::directory(host.home() + QStringLiteral("/sessions/") + m_meta.chatId);
    if (fresh)
        save();
}

AgentSession::~AgentSession()
{
    // Cancelled here, while all members still exist, rather than during their destruction.
    m_life.cancel();
}

Session::Factory AgentSession::factory()
{
    return [](SessionHost& host, SessionMeta meta, bool fresh) -> std::shared_ptr<Session> {
        return std::make_shared<AgentSession>(host, std::move(meta), fresh);
    };
}

const QSet<QString>& AgentSession::retryable()
{
    static const QSet<QString> codes{
        QStringLiteral("device_offline"),          QStringLiteral("device_updating"),
        QStringLiteral("update_pending"),          QStringLiteral("workspace_unavailable"),
        QStringLiteral("workspace_busy"),          QStringLiteral("computer_busy"),
        QStringLiteral("stale_generation"),        QStringLiteral("controller_held"),
        QStringLiteral("credentials_unavailable"),
    };
    return codes;
}

QJsonObject AgentSession::config() const
{
    if (!m_meta.config)
        return {};
    // Parsed anew on each call, so a changed config takes effect at once; invalid JSON gives an
    // empty object.
    const QJsonDocument document = QJsonDocument::fromJson(*m_meta.config);
    return document.isObject() ? document.object() : QJsonObject();
}

void AgentSession::save()
{
    HostPaths::write(m_meta.encode(), m_dir + QStringLiteral("/meta.json"));
}

// Turns only a HostError into false; other exceptions still reach the caller.
bool AgentSession::trySave()
{
    try {
        save();
        return true;
    } catch (const HostError&) {
        return false;
    }
}

QString AgentSession::journalPath() const
{
    return m_dir + QStringLiteral("/session.jsonl");
}

void AgentSession::note(const QJsonObject& event, std::optional<qint64> generation)
{
    const qint64 g = generation.value_or(m_meta.generation);
    // Numbers start at 1 in each generation. The counter is kept apart from the journal, so
    // dropping old entries never causes a number to be reused.
    const qint64 s = m_seq.value(g, 0) + 1;
    m_seq.insert(g, s);
    m_journal.push_back({g, s, event});
    while (qsizetype(m_journal.size()) > journalLimit)
        m_journal.pop_front();
    if (!m_cursor)
        return;
    // With the cursor at generation 3, number 7, events 3/8 and 4/1 are relayed, while 3/7 and
    // anything of generation 2 are only recorded.
    if ((g == m_cursor->generation && s > m_cursor->seq) || g > m_cursor->generation)
        relay(g, s, event);
}

QJsonObject AgentSession::hello() const
{
    QJsonArray queue;
    for (const Prompt& prompt : m_prompts)
        queue.append(prompt.id);
    // The hash has no defined order, so past the limit it is unspecified which questions are left
    // out.
    QJsonArray questions;
    for (auto it = m_questions.cbegin();
         it != m_questions.cend() && questions.size() < helloQuestions; ++it)
        questions.append(it.key());
    QJsonArray commands;
    // Keeps the newest commands: of 100, the first 36 are skipped and the last 64 sent in their
    // stored order.
    const qsizetype first = std::max<qsizetype>(0, m_meta.commands.size() - helloCommands);
    for (qsizetype i = first; i < m_meta.commands.size(); ++i) {
        const SessionMeta::Command& command = m_meta.commands.at(i);
        // "givenToPi" is also true for lost commands and for those with an outcome, not just where
        // the flag was saved.
        QJsonObject summary{
            {QStringLiteral("id"), command.id},
            {QStringLiteral("journaled"), true},
            {QStringLiteral("givenToPi"),
             command.givenToPi || m_lost.contains(command.id) || command.outcome.has_value()},
            {QStringLiteral("marker"), command.marker},
        };
        if (m_inFlight == command.id)
            summary.insert(QStringLiteral("pending"), true);
        // A command without an outcome compares unequal here, so only delivered ones report a
        // generation.
        if (command.outcome == QStringLiteral("delivered") && command.generation)
            summary.insert(QStringLiteral("generation"), *command.generation);
        commands.append(summary);
    }
    QJsonObject summary{
        {QStringLiteral("chatId"), m_meta.chatId},
        {QStringLiteral("generation"), m_meta.generation},
        {QStringLiteral("running"), m_running},
        {QStringLiteral("phase"), m_running ? QStringLiteral("running") : QStringLiteral("idle")},
        {QStringLiteral("openTools"), QJsonArray()},
        {QStringLiteral("queue"), queue},
        {QStringLiteral("questions"), questions},
        {QStringLiteral("lastSeq"), m_seq.value(m_meta.generation, 0)},
        {QStringLiteral("replica"),
         QJsonObject{
             {QStringLiteral("offset"), m_meta.replica.offset},
             {QStringLiteral("sha256"), m_meta.replica.sha256},
         }},
        {QStringLiteral("commands"), commands},
        {QStringLiteral("folder"),
         QJsonObject{
             {QStringLiteral("workspaceId"), m_meta.workspaceId},
             {QStringLiteral("mode"), m_meta.mode},
             {QStringLiteral("held"), m_running},
         }},
    };
    // Left out entirely when the config names no model; the default model id is not reported in
    // its place.
    const QJsonValue model = config().value(QStringLiteral("model"));
    if (model.isString())
        summary.insert(QStringLiteral("vudiSettings"),
                       QJsonObject{{QStringLiteral("model"), model.toString()}});
    return summary;
}
