/*
 * Holds the state of one task's page and carries out what the person asks of the task. load()
 * reads the task and its events, and the getters derive the links, chats and offered controls from
 * them. Steering goes through apply(), straight away for a message and by way of ask() and
 * confirm() for the rest, and a successful change ends in another load(). The coroutines copy what
 * they need before waiting and check a QPointer before touching the page again, since it may be
 * gone by then.
 */
#include "app/tasks/TaskPage.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/tasks/ConsentCard.h"
#include "app/tasks/TaskWords.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"
#include "client/actions/ActionKit.h"
#include "client/actions/AgentTaskRequest.h"
#include "client/actions/ConsentPackage.h"
#include "client/actions/SkillAction.h"
#include "client/actions/TaskEvents.h"
#include "client/actions/TaskRead.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>
#include <QUuid>

// The texts live out here, not in the coroutines (see CONTRIBUTING.md).
namespace {

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString unavailable()
{
    return QStringLiteral("This task is not available.");
}

QString unconfirmedDraft()
{
    return QStringLiteral("The draft could not be confirmed.");
}

QString taskId(const Record& answer)
{
    return answer.object(QStringLiteral("task")).text(QStringLiteral("id"));
}

// Takes the last event as the newest, so it relies on the events being in ascending order. No
// events, or a last one without a whole number, give 0.
qint64 newestSeq(const QList<Record>& events)
{
    if (events.isEmpty())
        return 0;
    return ActionKit::wholeNumber(events.last(), QStringLiteral("seq")).value_or(0);
}

// The task record knows fewer events than were read: its state may be older than they are.
bool readsAgain(const Record& answer, qint64 newest)
{
    // With lastSeq 7 and events up to 9 the task is read again; with 9 and 9 it is not. A task
    // without lastSeq is read again as soon as an event has a number above 0.
    const std::optional<qint64> last =
        ActionKit::wholeNumber(answer.object(QStringLiteral("task")), QStringLiteral("lastSeq"));
    return last ? *last < newest : newest > 0;
}

QString skillId(const Record& answer)
{
    return answer.object(QStringLiteral("skill")).text(QStringLiteral("id"));
}

// Any other state counts as unfinished, an empty one included, which is why guides() also asks
// whether a task has been loaded.
bool finished(const QString& state)
{
    return state == QLatin1String("completed") || state == QLatin1String("failed") ||
           state == QLatin1String("cancelled");
}

// Brings its own question mark, so callers put just the opening words before it: "Stop " gives
// Stop “Title”?
QString quoted(const Record& task)
{
    return composed(QStringLiteral("“%1”?"), {TaskWords::title(task)});
}

// A free coroutine, so the page pointer lives in its frame rather than in a callback that may
// go before the reload ends.
QCoro::Task<void> reloadPage(QPointer<TaskPage> page)
{
    if (page)
        co_await page->load();
}

} // namespace

TaskPage::TaskPage(TasksRequest request, QString id, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_id(std::move(id)), m_key(newKey())
{}

TaskPage::~TaskPage() = default;

Record TaskPage::task() const
{
    return m_detail.object(QStringLiteral("task"));
}

QList<Record> TaskPage::links() const
{
    return m_detail.records(QStringLiteral("links"));
}

// The key belongs to the text: the same text keeps it, a different text gets a new one. apply()
// sends it along with the change.
void TaskPage::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    m_key = newKey();
    Q_EMIT messageChanged();
}

// Signals even when the flag stays the same, so callers can set m_problem or m_skill first and let
// this announce both.
void TaskPage::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

// The task and events read earlier stay in place, so a failed reload adds a problem without
// emptying the page.
void TaskPage::fail(const std::exception_ptr& error)
{
    m_problem = errorText(error);
    Q_EMIT changed();
}

QCoro::Task<void> TaskPage::load()
{
    // Each load takes a number and only the newest may write. If load 2 starts while load 1 waits,
    // m_loads is 2 and the result of load 1 is dropped, its error too.
    const quint64 number = ++m_loads;
    const QPointer<TaskPage> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString id = m_id;
    Record answer;
    QList<Record> events;
    try {
        const Change first = AgentTaskRequest::task(id);
        answer = co_await first.send(*api);
        // An answer about another task, or about none, is treated as a failure before any of it
        // reaches the page.
        if (taskId(answer) != id)
            throw VudiError(unavailable());
        events = co_await taskEvents(*api, id);
        // The events are read after the task and may have moved on meanwhile. The second answer
        // isn't compared with them again, so there is one extra read at most. If it names another
        // task the first answer stays, but if it throws the whole load fails.
        if (readsAgain(answer, newestSeq(events))) {
            const Change again = AgentTaskRequest::task(id);
            const Record second = co_await again.send(*api);
            if (taskId(second) == id)
                answer = second;
        }
    } catch (...) {
        if (self && number == m_loads)
            fail(std::current_exception());
        co_return;
    }
    if (!self || number != m_loads)
        co_return;
    // Nothing waits between here and the signal, so listeners see task, events and card from the
    // same load.
    m_detail = answer;
    m_events = events;
    m_problem.reset();
    syncCard();
    Q_EMIT changed();

    // No value means there is nothing to mark. The page isn't touched after the wait below, so no
    // further check of self is needed.
    const std::optional<qint64> seq = TaskRead::seen(task(), m_events);
    if (!seq)
        co_return;
    // Marking as read is a courtesy to the server; its failure changes nothing here.
    try {
        const Change mark = AgentTaskRequest::seen(id, *seq);
        co_await mark.send(*api);
    } catch (...) {
    }
}

void TaskPage::reload()
{
    runDetached(load(), QStringLiteral("loading an agent task"));
}

// Keeps a card just while the task waits for consent and the events hold a package; either one
// missing removes it. Runs after m_detail and m_events are set, as it reads both.
void TaskPage::syncCard()
{
    const Record current = task();
    const std::optional<ConsentPackage> package = ConsentPackage::fromEvents(m_events);
    const bool waits = current.text(QStringLiteral("state")) == QLatin1String("waiting") &&
                       current.text(QStringLiteral("reason")) == QLatin1String("consent");
    if (!waits || !package) {
        // The card may be the one whose decision led to this load.
        if (m_card)
            m_card->deleteLater();
        // Cleared at once, because the old card lives on until the event loop deletes it and must
        // not be updated or shown meanwhile.
        m_card = nullptr;
        return;
    }
    if (m_card) {
        m_card->update(current, *package);
        return;
    }
    // The card calls back after a decision, perhaps when the page is gone; reloadPage() then finds
    // a null pointer and does nothing.
    const QPointer<TaskPage> self(this);
    m_card = new ConsentCard(
        m_request, current, *package, [self] { return reloadPage(self); }, this);
}

QCoro::Task<void> TaskPage::apply(WorkAction action, std::optional<Record> given)
{
    setBusy(true);
    const QPointer<TaskPage> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    // A confirmed action brings the task as it was when the question was asked, so a load in
    // between doesn't change what it applies to. Without one the current task is taken.
    const Record target = given ? *given : task();
    const QString key = m_key;
    try {
        const Change change = action.change(target, key);
        co_await change.send(*api);
    } catch (...) {
        if (!self)
            co_return;
        // The message and its key are kept, so sending the same text again after a failure carries
        // the same key.
        m_problem = errorText(std::current_exception());
        setBusy(false);
        co_return;
    }
    if (!self)
        co_return;
    // The change went through, so the next one needs a new key. The message is cleared after every
    // action, also one that used no text, such as stop.
    m_key = newKey();
    m_message.clear();
    Q_EMIT messageChanged();
    // The page stays busy until the new state is read. load() reports its own failures and returns
    // normally, so the flag is cleared after a failed read too.
    co_await load();
    if (self)
        setBusy(false);
}

void TaskPage::ask(WorkAction action, QString question, QString consequence)
{
    // Holds one question at a time: asking again replaces the one before it.
    m_pending = Pending{std::move(action), task(), std::move(question), std::move(consequence)};
    Q_EMIT changed();
}

void TaskPage::confirm()
{
    if (!m_pending)
        return;
    // Taken out before the action starts, so a second confirm() finds nothing and can't run it
    // twice.
    const Pending held = *std::exchange(m_pending, std::nullopt);
    Q_EMIT changed();
    runDetached(apply(held.action, held.task), QStringLiteral("steering an agent task"));
}

void TaskPage::dismiss()
{
    if (!m_pending)
        return;
    m_pending.reset();
    Q_EMIT changed();
}

QCoro::Task<void> TaskPage::draftSkill()
{
    setBusy(true);
    const QPointer<TaskPage> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Record target = task();
    try {
        const Change change = SkillAction::draft().change(target);
        const Record answer = co_await change.send(*api);
        if (!self)
            co_return;
        const QString skill = skillId(answer);
        // A request that succeeds without naming a skill is still reported as a problem, and
        // m_skill keeps its earlier value.
        if (skill.isEmpty())
            m_problem = unconfirmedDraft();
        else
            m_skill = skill;
    } catch (...) {
        if (!self)
            co_return;
        m_problem = errorText(std::current_exception());
    }
    setBusy(false);
}

void TaskPage::clearSkill()
{
    m_skill.reset();
    Q_EMIT changed();
}

void TaskPage::setInspect(std::optional<Record> chat)
{
    m_inspect = std::move(chat);
    Q_EMIT changed();
}

// Finds only chats in the current list; a link to a chat that isn't listed gives no value.
std::optional<Record> TaskPage::chat(const QString& id) const
{
    for (const Record& listed : m_request.chatList.chats())
        if (listed.text(QStringLiteral("id")) == id)
            return listed;
    return std::nullopt;
}

std::optional<Record> TaskPage::vodaChat() const
{
    if (task().text(QStringLiteral("destination")) != QLatin1String("device_voda"))
        return std::nullopt;
    const QList<Record> all = links();
    // Searches from the end, so the last matching link wins. It alone decides: if its chat isn't
    // listed the result is empty, even when an earlier link leads to a listed one.
    for (auto link = all.crbegin(); link != all.crend(); ++link)
        if (link->text(QStringLiteral("purpose")) == QLatin1String("dispatch") &&
            link->text(QStringLiteral("kind")) == QLatin1String("device"))
            return chat(link->text(QStringLiteral("chatId")));
    return std::nullopt;
}

std::optional<Record> TaskPage::conversation() const
{
    static const QStringList kinds{QStringLiteral("session"), QStringLiteral("delegate"),
                                   QStringLiteral("device"), QStringLiteral("coordinator")};
    // Also takes the last match, but passes over stale links and those without a chat. The order
    // of the kinds has no weight: a later coordinator link beats an earlier session link.
    const QList<Record> all = links();
    for (auto link = all.crbegin(); link != all.crend(); ++link)
        if (link->text(QStringLiteral("purpose")) == QLatin1String("dispatch") &&
            kinds.contains(link->text(QStringLiteral("kind"))) &&
            link->text(QStringLiteral("state")) != QLatin1String("stale") &&
            !link->text(QStringLiteral("chatId")).isEmpty())
            return chat(link->text(QStringLiteral("chatId")));
    return std::nullopt;
}

bool TaskPage::offersControl() const
{
    const std::optional<Record> chat = vodaChat();
    return chat && !finished(task().text(QStringLiteral("state"))) &&
           m_request.chatList.canControl(*chat);
}

bool TaskPage::controlReturns() const
{
    // Either sign is enough: the task's own reason, which counts even without a chat, or this
    // controller owning the chat.
    const QString reason = task().text(QStringLiteral("reason"));
    if (reason == QLatin1String("human_control") || reason == QLatin1String("human_paused"))
        return true;
    const std::optional<Record> chat = vodaChat();
    return chat &&
           m_request.controller.owns(chat->execution().object(QStringLiteral("controller")));
}

QCoro::Task<void> TaskPage::toggleControl()
{
    const std::optional<Record> chat = vodaChat();
    if (!chat)
        co_return;
    const QPointer<TaskPage> self(this);
    // The direction and the chat are fixed before the wait, so a load that ends meanwhile can't
    // turn a take into a return.
    const bool take = !controlReturns();
    const Record target = *chat;
    co_await m_request.openChat.control(target, take);
    if (self)
        co_await load();
}

bool TaskPage::guides() const
{
    return !m_detail.isEmpty() && !finished(task().text(QStringLiteral("state")));
}

bool TaskPage::offersField() const
{
    return task().text(QStringLiteral("destination")) != QLatin1String("research");
}

bool TaskPage::canSend() const
{
    // Only this test trims: sendMessage() passes the text as typed and leaves asking canSend() to
    // its caller.
    return !m_message.trimmed().isEmpty();
}

void TaskPage::sendMessage()
{
    runDetached(apply(WorkAction::message(m_message), std::nullopt),
                QStringLiteral("messaging an agent task"));
}

void TaskPage::askRedirect()
{
    // The action is built from the text now, so editing the message while the question is open
    // doesn't alter the objective being confirmed.
    ask(WorkAction::redirect(m_message),
        QStringLiteral("Change the objective of ") + quoted(task()),
        QStringLiteral("It works toward the new objective from here. What it already did stays."));
}

void TaskPage::askResume()
{
    ask(WorkAction::resume(), QStringLiteral("Resume ") + quoted(task()),
        QStringLiteral("Review what already ran before continuing. A new attempt may repeat "
                       "unfinished actions."));
}

void TaskPage::askStop()
{
    ask(WorkAction::stop(), QStringLiteral("Stop ") + quoted(task()),
        QStringLiteral("It ends now and its unfinished steps don’t run. What it already did "
                       "stays."));
}
