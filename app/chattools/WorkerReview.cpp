/*
 * Holds the state of one worker's review and runs its requests. load finds the worker afresh among
 * the agents of the chat, then reads its checks, messages and changes one after another, emitting
 * changed as each arrives. reload and perform wrap load: they hold m_busy while it runs and turn
 * what it throws into m_problem. A direction, a stop or a resume waits in m_pending until confirm,
 * while other messages go straight to perform. After each wait the code checks that the object
 * still exists before it touches a member.
 */
#include "app/chattools/WorkerReview.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/kit/Fetched.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString chatIdKey()
{
    return QStringLiteral("chatId");
}

QString rootKey()
{
    return QStringLiteral("rootChatId");
}

QString agentsKey()
{
    return QStringLiteral("agents");
}

QString checksKey()
{
    return QStringLiteral("checks");
}

QString messagesKey()
{
    return QStringLiteral("messages");
}

QString changesKey()
{
    return QStringLiteral("changes");
}

QString unavailable()
{
    return QStringLiteral("Worker unavailable.");
}

QString directionKind()
{
    return QStringLiteral("direction");
}

QString infoKind()
{
    return QStringLiteral("info");
}

} // namespace

WorkerReview::WorkerReview(ChatToolsRequest context, Record chat, Record initial, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_chat(std::move(chat)),
      m_initial(std::move(initial)), m_key(TextRules::newUuid())
{}

QString WorkerReview::title() const
{
    return shown().text(QStringLiteral("name"), QStringLiteral("Worker"));
}

QString WorkerReview::status() const
{
    return TextRules::capitalizedWords(shown().text(QStringLiteral("status")));
}

// Needs both numbers and returns nothing if either is missing. The tests ask whether a value is
// present, so a zero still shows: 0 turns and 1200 tokens give "0 turns · 1200 tokens".
std::optional<QString> WorkerReview::usage() const
{
    const std::optional<qint64> turns = shown().number(QStringLiteral("turns"));
    const std::optional<qint64> tokens = shown().number(QStringLiteral("tokensUsed"));
    if (!turns || !tokens)
        return std::nullopt;
    return QString::number(*turns) + QStringLiteral(" turns \u00B7 ") + QString::number(*tokens) +
           QStringLiteral(" tokens");
}

// Either sign is enough: the worker's own status, or the flag in its run record.
bool WorkerReview::running() const
{
    return shown().text(QStringLiteral("status")) == QLatin1String("running") ||
           shown().object(QStringLiteral("run")).flag(QStringLiteral("running"));
}

// The verification criteria win; the acceptance list is used only when there are none.
QStringList WorkerReview::criteria() const
{
    const QStringList verification = shown().strings(QStringLiteral("verificationCriteria"));
    return verification.isEmpty() ? shown().strings(QStringLiteral("acceptance")) : verification;
}

bool WorkerReview::showsVerification() const
{
    return !criteria().isEmpty() || shown().flag(QStringLiteral("verification"));
}

QString WorkerReview::verificationTitle() const
{
    return shown().flag(QStringLiteral("verification")) ? QStringLiteral("Independent verification")
                                                        : QStringLiteral("Acceptance criteria");
}

// Has three outcomes. A missing report, or one whose "passed" is not a boolean, gives nothing
// rather than counting as failed.
std::optional<QString> WorkerReview::snapshot() const
{
    const Record report = shown().object(QStringLiteral("verificationReport"));
    const QJsonValue passed = report.fields().value(QStringLiteral("passed"));
    if (report.isEmpty() || !passed.isBool())
        return std::nullopt;
    return passed.toBool() ? QStringLiteral("Recorded snapshot passed")
                           : QStringLiteral("Recorded snapshot failed");
}

// The first entry is the time of recording, followed by the evidence of each criterion in the
// report's order. The list is empty when snapshot() has no verdict.
QStringList WorkerReview::snapshotEvidence() const
{
    QStringList evidence;
    if (!snapshot())
        return evidence;
    const Record report = shown().object(QStringLiteral("verificationReport"));
    evidence.append(report.text(QStringLiteral("recordedAt")));
    for (const Record& criterion : report.records(QStringLiteral("criteria")))
        evidence.append(criterion.text(QStringLiteral("evidence")));
    return evidence;
}

// A problem suppresses the notice, because the list may then be empty only because the read
// failed.
bool WorkerReview::showsNoChecks() const
{
    return shown().flag(QStringLiteral("verification")) && m_checks.isEmpty() && !m_problem;
}

// load resets m_current first, so the composer goes away until the worker has been found again,
// and stays away if it is not.
bool WorkerReview::showsComposer() const
{
    return m_current && !m_chat.managed() && !m_chat.isVoda();
}

bool WorkerReview::showsControl() const
{
    return showsComposer() && !shown().text(QStringLiteral("parentChatId")).isEmpty();
}

// Asks only whether the revision is present, so revision 0 offers a direction too.
bool WorkerReview::offersDirection() const
{
    return shown().number(QStringLiteral("taskRevision")).has_value();
}

// A failed check named "Lint" reads "Lint · Failed"; one without a name is called "Check".
QString WorkerReview::checkTitle(const Record& check)
{
    const QString name = check.text(QStringLiteral("name"), QStringLiteral("Check"));
    return check.flag(QStringLiteral("isError"))
               ? composed(QStringLiteral("%1 \u00B7 Failed"), {name})
               : name;
}

QString WorkerReview::checkOutput(const Record& check)
{
    return check.text(QStringLiteral("output"), QStringLiteral("Waiting for output"));
}

// A conflict wins over the integrated flag when both are set; with neither, the kind of change is
// shown.
QString WorkerReview::changeState(const Record& change)
{
    if (change.flag(QStringLiteral("conflict")))
        return QStringLiteral("Conflict");
    if (change.flag(QStringLiteral("integrated")))
        return QStringLiteral("Integrated");
    return change.text(QStringLiteral("kind"));
}

QString WorkerReview::sender(const Record& message)
{
    QString name = message.text(QStringLiteral("userName"));
    if (name.isEmpty())
        name = message.text(QStringLiteral("senderName"), QStringLiteral("Worker"));
    return joined({name, message.text(QStringLiteral("status"))});
}

void WorkerReview::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // An edited message is a new request; an unchanged one that failed repeats its key.
    m_key = TextRules::newUuid();
    Q_EMIT changed();
}

void WorkerReview::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // The kind is part of the request, so changing it makes a new one just as editing the text
    // does.
    m_key = TextRules::newUuid();
    Q_EMIT changed();
}

bool WorkerReview::canSend() const
{
    return !TextRules::trimmed(m_text).isEmpty();
}

void WorkerReview::send()
{
    // The action takes text, kind and key as they are now; a direction waiting for its answer
    // keeps these even if the fields change meanwhile.
    const WorkerAction action = WorkerAction::send(m_text, m_kind, m_key);
    if (m_kind == directionKind()) {
        m_question = QStringLiteral("Change the direction of this task?");
        m_pending = action;
        Q_EMIT changed();
        return;
    }
    runDetached(perform(action), QStringLiteral("messaging a worker"));
}

void WorkerReview::askControl()
{
    // Read once, so the question and the action agree: a running worker gets "Stop" with
    // control(false), any other "Resume" with control(true), even if its state changes before the
    // answer.
    const bool stop = running();
    m_question = stop ? QStringLiteral("Stop this worker?")
                      : QStringLiteral("Resume this worker and its task?");
    m_pending = WorkerAction::control(!stop);
    Q_EMIT changed();
}

void WorkerReview::confirm()
{
    // Takes the action out before changed is emitted, so listeners see no open question and a
    // second confirm finds nothing to send.
    const std::optional<WorkerAction> action = std::exchange(m_pending, std::nullopt);
    Q_EMIT changed();
    if (action)
        runDetached(perform(*action), QStringLiteral("steering a worker"));
}

void WorkerReview::dismissQuestion()
{
    // Does nothing when no question is open, as after confirm, which has already taken the action.
    if (!m_pending)
        return;
    m_pending.reset();
    Q_EMIT changed();
}

void WorkerReview::openPortal()
{
    m_portal = ServerPage(ServerPage::Kind::Chat, shown().text(chatIdKey()));
    Q_EMIT changed();
}

void WorkerReview::closePortal()
{
    m_portal.reset();
    Q_EMIT changed();
    // Reads again because the worker may have changed while its page was open. If a request is
    // already running, reload returns without reading.
    startReload();
}

// The parameters are taken by value because a coroutine can outlive its caller's arguments. The
// local copy of the API pointer keeps the API alive during the wait, and nothing of this object is
// used afterwards.
QCoro::Task<QList<Record>> WorkerReview::list(WorkerAction action, Record worker, QString key)
{
    const Change read = action.change(worker);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Record answer = co_await read.send(*api);
    co_return answer.records(key);
}

// Throws when a read fails or the worker is gone; reload and perform catch this and show it. Until
// the worker is found the earlier lists stay in place, so a failed lookup does not empty them.
QCoro::Task<void> WorkerReview::load()
{
    m_current.reset();
    m_problem.reset();
    Q_EMIT changed();
    // The review may be deleted while a read is waiting; the pointer then turns null and the
    // coroutine ends without touching a member.
    const QPointer<WorkerReview> self(this);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Change read = ChatRequest::agents(m_chat.id());
    const Record answer = co_await read.send(*api);
    if (!self)
        co_return;
    const QString wanted = m_initial.text(chatIdKey());
    std::optional<Record> found;
    for (const Record& worker : answer.records(agentsKey())) {
        if (worker.text(chatIdKey()) == wanted) {
            found = worker;
            break;
        }
    }
    // The id alone is not enough: a worker now listed under another root chat counts as
    // unavailable too.
    if (!found || found->text(rootKey()) != m_initial.text(rootKey()))
        throw VudiError(unavailable());
    m_current = found;
    // A type the page no longer offers goes with its option, so what shows is what is sent.
    if (m_kind == directionKind() && !offersDirection()) {
        m_kind = infoKind();
        m_key = TextRules::newUuid();
    }
    m_checks.clear();
    m_messages.clear();
    m_changes.clear();
    Q_EMIT changed();
    // The reads below work on a copy, since m_current is a member that another load would reset
    // while they wait.
    const Record worker = *found;
    // Checks are read only for a verification worker and, further down, changes only for an
    // isolated one. For others the lists stay empty as cleared above.
    if (worker.flag(QStringLiteral("verification"))) {
        const WorkerAction action = WorkerAction::checks();
        QList<Record> checks = co_await list(action, worker, checksKey());
        if (!self)
            co_return;
        m_checks = std::move(checks);
        Q_EMIT changed();
    }
    const WorkerAction messagesAction = WorkerAction::messages();
    QList<Record> messages = co_await list(messagesAction, worker, messagesKey());
    if (!self)
        co_return;
    m_messages = std::move(messages);
    Q_EMIT changed();
    if (worker.flag(QStringLiteral("isolated"))) {
        const WorkerAction action = WorkerAction::changes();
        QList<Record> changes = co_await list(action, worker, changesKey());
        if (!self)
            co_return;
        m_changes = std::move(changes);
        Q_EMIT changed();
    }
}

QCoro::Task<void> WorkerReview::reload()
{
    // Only one request runs at a time; a reload asked for meanwhile is dropped, not queued.
    if (m_busy)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    const QPointer<WorkerReview> self(this);
    std::optional<QString> failure;
    try {
        co_await load();
    } catch (...) {
        // Kept in a local first, because m_problem may be written only after the check that the
        // object still exists.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // load clears m_problem when it starts, so after a success there is nothing to reset here.
    if (failure)
        m_problem = failure;
    m_busy = false;
    Q_EMIT changed();
}

void WorkerReview::startReload()
{
    runDetached(reload(), QStringLiteral("reading a worker"));
}

QCoro::Task<void> WorkerReview::perform(WorkerAction action)
{
    // Needs the worker found by the last load, as the request is built from that record.
    if (m_busy || !m_current)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    const QPointer<WorkerReview> self(this);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Record worker = *m_current;
    const std::function<Change()> request = [action, worker] {
        return action.change(worker);
    };
    const Fetched sent = co_await fetch(request, api);
    if (!self)
        co_return;
    // Text and key stay as they are after a failed send, so sending again repeats the same
    // request. The worker is not read again either, which keeps m_current and the composer.
    if (sent.failure) {
        m_problem = sent.failure;
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    // The composer is disabled while busy, so a message sent is still the one typed.
    const WorkerAction typed = WorkerAction::send(m_text, m_kind, m_key);
    // Only a message equals what the fields give, so stopping or resuming leaves a draft in place.
    // The comparison has to come before load, which can change the kind and the key.
    if (action == typed) {
        m_text.clear();
        m_key = TextRules::newUuid();
    }
    // By now the action has gone through. If this read fails, the problem shows but the sent text
    // stays cleared, so it is not sent a second time by mistake.
    std::optional<QString> failure;
    try {
        co_await load();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        m_problem = failure;
    m_busy = false;
    Q_EMIT changed();
}
