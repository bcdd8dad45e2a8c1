/*
 * Keeps the state behind one consent request, words its texts and sends the decision. Allowing, or
 * declining a held message, goes straight to decide(); the other decisions first park an Asking,
 * which confirm() sends and dismiss() drops. The button methods that start a request set m_busy,
 * and the coroutine they start clears it at its end. State changes are announced through
 * changed(), and the coroutines check that the card still exists after each wait.
 */
#include "app/tasks/ConsentCard.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/tasks/TaskWords.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ActionKit.h"
#include "client/actions/AgentTaskRequest.h"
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

// An exception_ptr reveals its type only when rethrown, so it must not be null here. Errors other
// than a VudiError with this code give false, which makes decide() skip the owner's reload.
bool stale(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VudiError& refusal) {
        return refusal.code() == QLatin1String("consent_stale");
    } catch (...) {
        return false;
    }
}

// The revision of the project's rule for sharing personal material, 0 when it has none.
qint64 personalRevision(const Record& answer)
{
    // The first rule matching both capability and level decides, even when its revision can't be
    // read as a whole number and so becomes 0.
    for (const Record& rule : answer.records(QStringLiteral("rules")))
        if (rule.text(QStringLiteral("capability")) == QLatin1String("personal_share") &&
            rule.text(QStringLiteral("level")) == QLatin1String("project"))
            return ActionKit::wholeNumber(rule, QStringLiteral("revision")).value_or(0);
    return 0;
}

QString projectOf(const Record& task)
{
    return task.text(QStringLiteral("projectId"));
}

} // namespace

ConsentCard::ConsentCard(TasksRequest request, Record task, ConsentPackage package, Decided decided,
                         QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_task(std::move(task)),
      m_package(std::move(package)), m_decided(std::move(decided)), m_key(newKey())
{}

// m_asking and m_key stay as they are: an open question keeps the package it was asked about, and
// a repeated attempt keeps its key.
void ConsentCard::update(Record task, ConsentPackage package)
{
    m_task = std::move(task);
    m_package = std::move(package);
    Q_EMIT changed();
}

void ConsentCard::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

ConsentCard::Mode ConsentCard::mode() const
{
    // A held message wins over the destination, so a device_voda task whose package carries a
    // message is in Message mode. Destinations other than device_voda count as Project.
    if (m_package.message)
        return Mode::Message;
    return m_task.text(QStringLiteral("destination")) == QLatin1String("device_voda")
               ? Mode::Device
               : Mode::Project;
}

std::optional<QString> ConsentCard::name(const QList<Record>& records, const QString& id) const
{
    for (const Record& record : records)
        if (record.text(QStringLiteral("id")) == id)
            return record.text(QStringLiteral("name"));
    return std::nullopt;
}

std::optional<QString> ConsentCard::projectName() const
{
    return name(m_request.chatList.projects(), projectOf(m_task));
}

std::optional<QString> ConsentCard::deviceName() const
{
    return name(m_request.chatList.devices(),
                m_task.object(QStringLiteral("target")).text(QStringLiteral("deviceId")));
}

std::optional<QString> ConsentCard::folderName() const
{
    return name(m_request.chatList.folders(),
                m_task.object(QStringLiteral("target")).text(QStringLiteral("workspaceId")));
}

QString ConsentCard::projectOrFallback() const
{
    return projectName().value_or(QStringLiteral("the project"));
}

QString ConsentCard::deviceOrFallback() const
{
    return deviceName().value_or(QStringLiteral("the computer"));
}

QString ConsentCard::folderOrFallback() const
{
    return folderName().value_or(QStringLiteral("the registered folder"));
}

QString ConsentCard::header() const
{
    switch (mode()) {
    case Mode::Message:
        return QStringLiteral("Send this message to the job on ") + deviceOrFallback() +
               QStringLiteral("?");
    case Mode::Device:
        return QStringLiteral("Allow this task on ") + deviceOrFallback() + QStringLiteral("?");
    // Project leaves the switch for the final return, which gives the function a result on every
    // path.
    case Mode::Project:
        break;
    }
    return QStringLiteral("Send this task to ") + projectOrFallback() + QStringLiteral("?");
}

QString ConsentCard::introduction() const
{
    switch (mode()) {
    case Mode::Message:
        return QStringLiteral("Tavro holds this one message until you decide. The task keeps "
                              "working either way: declining drops only this message. To end "
                              "the task, use Stop.");
    case Mode::Device:
        return QStringLiteral("This task will run in ") + folderOrFallback() +
               QStringLiteral(" on ") + deviceOrFallback() +
               QStringLiteral(". The context shown below goes to that computer.");
    case Mode::Project:
        break;
    }
    return QStringLiteral("Members of the project can see what this task sends there: exactly "
                          "what is below, nothing else.");
}

QString ConsentCard::pendingNames() const
{
    QStringList names;
    for (const Record& permission : m_package.pending())
        names.append(permission.text(QStringLiteral("name")));
    return names.join(QStringLiteral(", "));
}

bool ConsentCard::showsProjects() const
{
    return mode() == Mode::Device && !m_package.pending().isEmpty();
}

QString ConsentCard::allowLabel() const
{
    switch (mode()) {
    case Mode::Message:
        return QStringLiteral("Send message");
    case Mode::Device:
        return QStringLiteral("Allow this task once");
    case Mode::Project:
        break;
    }
    return QStringLiteral("Send this task");
}

bool ConsentCard::offers(const Decision& decision) const
{
    return decision.offered(m_task, m_package);
}

QString ConsentCard::alwaysProjectLabel() const
{
    return QStringLiteral("Always allow for ") + projectOrFallback() + QStringLiteral("…");
}

bool ConsentCard::alwaysProjectEnabled() const
{
    // A label can fall back to "the project", but this button stays off until the project's id is
    // found in the chat list.
    return !m_busy && projectName().has_value();
}

bool ConsentCard::allowProjectsEnabled() const
{
    return !m_busy && deviceName().has_value() && folderName().has_value();
}

QString ConsentCard::sourceLine(const Record& source)
{
    // The title falls back to the locator and then to "Source". A source without a projectId reads
    // as Personal.
    const QString title = source.text(
        QStringLiteral("title"), source.text(QStringLiteral("locator"), QStringLiteral("Source")));
    const QString scope = source.text(QStringLiteral("projectId")).isEmpty()
                              ? QStringLiteral("Personal")
                              : QStringLiteral("Project");
    const QString status =
        TaskWords::spelled(source.text(QStringLiteral("status"), QStringLiteral("current")));
    return composed(QStringLiteral("%1 · %2 · %3"), {title, scope, status});
}

QString ConsentCard::digestLine() const
{
    // Shortened for display only; decide() works with the whole package.
    return QStringLiteral("Package ") + m_package.digest.left(12);
}

// Takes the package as an argument because update() may have replaced m_package since the question
// was raised. A decision that is neither decline nor allowProjects gets the project wording at the
// end.
ConsentCard::Words ConsentCard::words(const Decision& decision, const ConsentPackage& package) const
{
    if (decision == Decision::decline())
        return {composed(QStringLiteral("Decline “%1”?"), {TaskWords::title(m_task)}),
                QStringLiteral("Nothing is shared and the task is cancelled. What it already did "
                               "stays.")};
    if (decision == Decision::allowProjects()) {
        QStringList names;
        for (const Record& permission : package.pending())
            names.append(permission.text(QStringLiteral("name")));
        return {QStringLiteral("Always allow these projects in ") + folderOrFallback() +
                    QStringLiteral(" on ") + deviceOrFallback() + QStringLiteral("?"),
                QStringLiteral("Tavro may include context from ") +
                    names.join(QStringLiteral(", ")) + QStringLiteral(" in tasks it runs in ") +
                    folderOrFallback() +
                    QStringLiteral(" without asking. You can change this in Voda permissions.")};
    }
    return {QStringLiteral("Always allow for ") + projectOrFallback() + QStringLiteral("?"),
            QStringLiteral("Tavro may include your personal material in tasks it sends to ") +
                projectOrFallback() +
                QStringLiteral(" without asking. Members of the project can see it. You can "
                               "change this in Access.")};
}

void ConsentCard::allow()
{
    setBusy(true);
    runDetached(decide(Decision::allow(), m_package), QStringLiteral("deciding a consent"));
}

void ConsentCard::declineMessage()
{
    // A held message is declined without a question, since the task goes on; declining a task goes
    // through askDecline().
    setBusy(true);
    runDetached(decide(Decision::decline(), m_package), QStringLiteral("deciding a consent"));
}

void ConsentCard::askDecline()
{
    m_asking = Asking{Decision::decline(), m_package};
    Q_EMIT changed();
}

void ConsentCard::askAllowProjects()
{
    m_asking = Asking{Decision::allowProjects(), m_package};
    Q_EMIT changed();
}

void ConsentCard::prepareAlways()
{
    setBusy(true);
    runDetached(lookUpRule(m_package), QStringLiteral("reading a project's sharing rule"));
}

void ConsentCard::confirm()
{
    if (!m_asking)
        return;
    // The question is taken out before anything is sent. A second confirm() then finds nothing to
    // send, and the redraw set off by setBusy() sees that the dialog is no longer wanted.
    const Asking held = *std::exchange(m_asking, std::nullopt);
    setBusy(true);
    runDetached(decide(held.decision, held.package), QStringLiteral("deciding a consent"));
}

void ConsentCard::dismiss()
{
    if (!m_asking)
        return;
    m_asking.reset();
    Q_EMIT changed();
}

QCoro::Task<void> ConsentCard::lookUpRule(ConsentPackage package)
{
    const QPointer<ConsentCard> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString project = projectOf(m_task);
    qint64 revision = 0;
    // A failed lookup is left to the server: it judges the decision's revision 0.
    try {
        const Change request = AgentTaskRequest::reachProject(project);
        const Record answer = co_await request.send(*api);
        revision = personalRevision(answer);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Set before setBusy(false), whose changed() then shows the question and the enabled card in
    // one go.
    m_asking = Asking{Decision::alwaysProject(revision), package};
    setBusy(false);
}

// Sends one decision, then awaits the owner's callback if it succeeded or was refused as
// consent_stale, since in both cases the task or package shown is out of date. After another
// failure the card keeps what it shows and adds the problem.
QCoro::Task<void> ConsentCard::decide(Decision decision, ConsentPackage package)
{
    const QPointer<ConsentCard> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Record task = m_task;
    const QString key = m_key;
    // When the callable is a lambda that is itself a coroutine, its captures live in the function
    // object. This copy keeps them alive during the wait below, even if the card is destroyed
    // meanwhile.
    const Decided decided = m_decided;
    bool reload = true;
    try {
        const Change change = decision.change(task, package, key);
        co_await change.send(*api);
        if (!self)
            co_return;
        // The key changes only after a success. A failed send leaves it, so pressing the button
        // again sends the same key, while the next decision after a success gets its own.
        m_key = newKey();
        m_problem.reset();
        Q_EMIT changed();
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        m_problem = errorText(error);
        reload = stale(error);
        Q_EMIT changed();
    }
    // C++ forbids co_await inside a catch handler, so the handler only sets the flag and the wait
    // happens here.
    if (reload)
        co_await decided();
    if (self)
        setBusy(false);
}
