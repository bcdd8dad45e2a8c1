/*
 * Holds the form for a new or an existing coworker and runs the server calls behind it. m_agent is
 * the latest record received, m_base the record the form was filled from, and m_form the values
 * being edited. A load or an action that meets unsaved edits replaces only m_agent, so a
 * difference in revision between the two records shows that the server has moved on. Saving, other
 * actions and deletion go through the activity's runner, while load reports its own problem.
 * Deletion takes two steps: a preview is stored first, and remove then sends the revision found in
 * it.
 */
#include "app/team/CoworkerEditor.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/team/TeamWords.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ActionKit.h"
#include "client/actions/TeamRead.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

const QLatin1String agentKey("agent");
const QLatin1String sharingKey("sharing");
const QLatin1String personalKey("personal");
const QLatin1String deletionKey("deletion");
const QLatin1String unavailable("This coworker is not available.");
const QLatin1String unconfirmed("The coworker could not be confirmed. Save again without changes.");

// A missing revision is a value of its own, so a record without one differs from one with.
std::optional<qint64> revisionOf(const Record& record)
{
    return record.number(QStringLiteral("revision"));
}

// Gives nothing when there is no preview or its revision is not a whole number; remove then sends
// no request.
std::optional<qint64> previewRevision(const std::optional<Record>& preview)
{
    if (!preview)
        return std::nullopt;
    return ActionKit::wholeNumber(*preview, QStringLiteral("revision"));
}

} // namespace

// Without an id the editor is adding a coworker, which manager, canSave, title and load each test
// for.
CoworkerEditor::CoworkerEditor(TeamRequest request, std::optional<QString> id, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_id(std::move(id)),
      m_activity(new ScreenActivity(this))
{
    connect(m_activity, &ScreenActivity::busyChanged, this, &CoworkerEditor::changed);
    connect(m_activity, &ScreenActivity::problemChanged, this, &CoworkerEditor::changed);
}

// The change is made on a copy so that it can be compared with the old form. An edit that ends in
// the same values emits nothing.
void CoworkerEditor::edit(const std::function<void(CoworkerForm&)>& change)
{
    CoworkerForm next = m_form;
    change(next);
    const bool same = next == m_form;
    m_form = std::move(next);
    if (!same)
        Q_EMIT changed();
}

// Builds a form from the base record and compares values, so typing something and taking it back
// counts as no edit. With no base, as when adding, this is false.
bool CoworkerEditor::dirty() const
{
    return m_base && !(CoworkerForm(*m_base) == m_form);
}

// For an existing coworker this stays false until its record has been loaded.
bool CoworkerEditor::manager() const
{
    if (!m_id)
        return true;
    return m_agent && m_agent->flag(QStringLiteral("canManage"));
}

// Example: the form was filled from revision 4 and edited, then a load brings 5. m_base keeps 4
// while m_agent has 5, so this is true. Without edits a load moves both records together.
bool CoworkerEditor::stale() const
{
    return m_agent && m_base && dirty() && revisionOf(*m_agent) != revisionOf(*m_base);
}

bool CoworkerEditor::lead() const
{
    return m_agent && m_agent->text(QStringLiteral("kind")) == QStringLiteral("tavro");
}

// A name of only spaces and tabs counts as empty. A new coworker needs just a name and a model,
// while an existing one must also differ from its base.
bool CoworkerEditor::canSave() const
{
    if (TextRules::trimmedSpacesAndTabs(m_form.name).isEmpty())
        return false;
    if (m_form.model.isEmpty())
        return false;
    return !m_id || dirty();
}

QString CoworkerEditor::title() const
{
    if (!m_id)
        return QStringLiteral("Add coworker");
    return m_agent ? m_agent->text(QStringLiteral("name")) : QStringLiteral("Coworker");
}

QList<Record> CoworkerEditor::owned() const
{
    QList<Record> projects;
    for (const Record& project : m_request.chatList.projects())
        if (project.text(QStringLiteral("role")) == QStringLiteral("owner"))
            projects.append(project);
    return projects;
}

// Takes the levels from the chosen model's record. The four fixed ones are used when the model is
// not listed, has no array of levels, or has an entry that is not a string. An empty array is
// returned as it is.
QStringList CoworkerEditor::levels() const
{
    for (const Record& model : m_request.chatList.models()) {
        if (model.id() != m_form.model)
            continue;
        const QJsonValue listed = model.fields().value(QStringLiteral("thinkingLevels"));
        if (!listed.isArray())
            break;
        QStringList levels;
        for (const QJsonValue& level : listed.toArray()) {
            if (!level.isString())
                return {QStringLiteral("off"), QStringLiteral("low"), QStringLiteral("medium"),
                        QStringLiteral("high")};
            levels.append(level.toString());
        }
        return levels;
    }
    return {QStringLiteral("off"), QStringLiteral("low"), QStringLiteral("medium"),
            QStringLiteral("high")};
}

QString CoworkerEditor::seeWords() const
{
    // No fields yet means that the sharing request, the second one in loadAgent, has not been
    // answered.
    if (m_sharing.fields().isEmpty())
        return QStringLiteral("Reading…");
    QStringList seen;
    if (m_sharing.flag(QStringLiteral("personal")))
        seen.append(QStringLiteral("Personal"));
    // Access to every project replaces the list of single names, while "Personal" can stand beside
    // either.
    if (m_sharing.flag(QStringLiteral("allProjects"))) {
        seen.append(QStringLiteral("Every project you are in"));
    } else {
        for (const Record& project : m_sharing.records(QStringLiteral("projects")))
            seen.append(project.text(QStringLiteral("name")));
    }
    return seen.isEmpty() ? QStringLiteral("Only what a task gives it") : joined(seen);
}

QCoro::Task<void> CoworkerEditor::load()
{
    if (m_id) {
        const QString id = *m_id;
        co_await loadAgent(id);
        co_return;
    }
    fillDefaults();
}

void CoworkerEditor::fillDefaults()
{
    // A model in the form means the defaults are in or the person has chosen one, and a later load
    // must not overwrite that.
    if (!m_form.model.isEmpty())
        return;
    const Record account = m_request.account();
    const QString harness = account.text(QStringLiteral("defaultHarness"), QStringLiteral("pi"));
    const QString wanted = account.text(QStringLiteral("defaultModel"));
    const QList<Record>& models = m_request.chatList.models();
    // The first model stands unless the account's default is listed too. With models a and b, a
    // default of b gives b and a default of c gives a. With no models it stays empty, canSave
    // refuses, and the next load tries again.
    QString model = models.isEmpty() ? QString() : models.first().id();
    for (const Record& listed : models) {
        if (listed.id() == wanted) {
            model = listed.id();
            break;
        }
    }
    edit([&](CoworkerForm& form) {
        form.harness = harness;
        form.model = model;
    });
}

// Makes two requests in turn. The agent is published before the sharing answer is awaited, so the
// form can be used in the meantime.
QCoro::Task<void> CoworkerEditor::loadAgent(QString id)
{
    // Each load takes the next number and compares it after each wait. If loads 1 and 2 overlap,
    // load 1 finds m_loads at 2 and drops its answer, so a slow old reply cannot replace a newer
    // one.
    const quint64 number = ++m_loads;
    // The editor may be destroyed during a wait, so members are used only after this pointer is
    // tested.
    const QPointer<CoworkerEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    Record answer;
    try {
        const Change read = TeamRead::agent(id);
        answer = co_await read.send(*api);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && number == m_loads)
            m_activity->setProblem(errorText(failure));
        co_return;
    }
    if (!self || number != m_loads)
        co_return;
    const Record agent = answer.object(agentKey);
    // An answer whose agent has a different id is refused, and the record and form already held
    // stay as they are.
    if (agent.id() != id) {
        m_activity->setProblem(QString(unavailable));
        co_return;
    }
    // Unsaved edits keep both the form and its base. Moving only m_base would make dirty compare
    // with a record the edits did not start from, and stale would no longer see the new revision.
    if (!dirty()) {
        m_base = agent;
        m_form = CoworkerForm(agent);
    }
    m_agent = agent;
    m_activity->setProblem(std::nullopt);
    Q_EMIT changed();

    Record sharing;
    try {
        const Change read = TeamRead::sharing(id);
        const Record sharingAnswer = co_await read.send(*api);
        sharing = sharingAnswer.object(sharingKey);
    } catch (...) {
        // A failed sharing request is not reported as a problem. The single false flag keeps the
        // record from being empty, so seeWords gets past "Reading…".
        sharing = Record(QJsonObject{{personalKey, false}});
    }
    // Tested again, because the second wait gives the editor time to go away or a newer load time
    // to start.
    if (!self || number != m_loads)
        co_return;
    m_sharing = sharing;
    Q_EMIT changed();
}

void CoworkerEditor::reload()
{
    runDetached(load(), QStringLiteral("loading a coworker"));
}

QCoro::Task<void> CoworkerEditor::create()
{
    const QPointer<CoworkerEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Change request = m_form.create();
    const Record answer = co_await request.send(*api);
    const Record agent = answer.object(agentKey);
    // Without an id in the answer the creation counts as unconfirmed. The throw comes before the
    // form is reset, so the typed values remain for another try.
    if (agent.id().isEmpty())
        throw VudiError(QString(unconfirmed));
    if (!self)
        co_return;
    m_created = agent.text(QLatin1String("name"));
    // fillDefaults leaves a form alone that already has a model, so the reset must come before the
    // load that prepares the next coworker.
    m_form = CoworkerForm();
    Q_EMIT changed();
    co_await load();
}

QCoro::Task<void> CoworkerEditor::update()
{
    const QPointer<CoworkerEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    // The edits were made on m_base, so they are saved against it even when a load has since
    // brought a newer m_agent. save comes here only with m_agent set, so the fallback has a record
    // to copy.
    const Record against = m_base ? *m_base : *m_agent;
    const Change request = m_form.save(against);
    const Record answer = co_await request.send(*api);
    if (!self)
        co_return;
    const Record agent = answer.object(agentKey);
    // An answer without an agent says nothing about the new state, so it is read again. The form
    // is still dirty at this point, and load therefore leaves the edits in place.
    if (agent.id().isEmpty()) {
        co_await load();
        co_return;
    }
    // Base, record and form move together, which leaves the editor neither dirty nor stale.
    m_base = agent;
    m_agent = agent;
    m_form = CoworkerForm(agent);
    Q_EMIT changed();
}

QCoro::Task<void> CoworkerEditor::save()
{
    // The runner calls the work at once, while this editor is there.
    const ScreenActivity::Work work = [this] {
        return m_agent ? update() : create();
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::nothing, success, work);
}

void CoworkerEditor::startSave()
{
    runDetached(save(), QStringLiteral("saving a coworker"));
}

// Goes back to the latest record, not to the old base, so it ends a stale state as well.
void CoworkerEditor::discardEdits()
{
    if (!m_agent)
        return;
    m_base = m_agent;
    m_form = CoworkerForm(*m_agent);
    Q_EMIT changed();
}

void CoworkerEditor::closeDeletion()
{
    if (!m_deletion)
        return;
    m_deletion.reset();
    Q_EMIT changed();
}

QString CoworkerEditor::deletionWords(const Record& preview)
{
    // A count that is missing or not a whole number reads as 0.
    const auto count = [&](const Record& from, const QString& key) {
        return ActionKit::wholeNumber(from, key).value_or(0);
    };
    QStringList lines;
    // Example: liveTask 1, routines 0 and others 2 give "1 unfinished task fails at once.", "No
    // routines." and "2 other members keep their conversations as plain chats."
    const qint64 tasks = count(preview, QStringLiteral("liveTask"));
    lines.append(
        tasks < 1 ? QStringLiteral("No unfinished tasks.")
                  : QString::number(tasks) + QStringLiteral(" unfinished ") +
                        (tasks == 1 ? QStringLiteral("task fails") : QStringLiteral("tasks fail")) +
                        QStringLiteral(" at once."));
    const qint64 routines = count(preview, QStringLiteral("routines"));
    lines.append(routines < 1 ? QStringLiteral("No routines.")
                              : QString::number(routines) + QStringLiteral(" ") +
                                    (routines == 1 ? QStringLiteral("routine is")
                                                   : QStringLiteral("routines are")) +
                                    QStringLiteral(" removed."));
    // Unlike the two lines above, this one is left out when the count is zero.
    const qint64 others = count(preview.object(QStringLiteral("homes")), QStringLiteral("others"));
    if (others > 0)
        lines.append(QString::number(others) + QStringLiteral(" other ") +
                     (others == 1 ? QStringLiteral("member keeps their conversation")
                                  : QStringLiteral("members keep their conversations")) +
                     QStringLiteral(" as plain chats."));
    return lines.join(u'\n');
}

QCoro::Task<void> CoworkerEditor::act(CoworkerAction action, Record record)
{
    const QPointer<CoworkerEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Change request = action.change(record);
    const Record answer = co_await request.send(*api);
    if (!self)
        co_return;
    const Record agent = answer.object(agentKey);
    // If the answer does not carry the same agent, the state is read from the server instead of
    // being taken from it.
    if (agent.id() != record.id()) {
        co_await load();
        co_return;
    }
    // Same rule as in loadAgent: an action must not wipe out unsaved edits, so then only m_agent
    // moves.
    if (!dirty()) {
        m_base = agent;
        m_form = CoworkerForm(agent);
    }
    m_agent = agent;
    Q_EMIT changed();
}

QCoro::Task<void> CoworkerEditor::perform(CoworkerAction action, Record record)
{
    const ScreenActivity::Work work = [this, action, record] {
        return act(action, record);
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::nothing, success, work);
}

void CoworkerEditor::startPerform(CoworkerAction action)
{
    if (m_agent)
        runDetached(perform(action, *m_agent), QStringLiteral("changing a coworker"));
}

QCoro::Task<void> CoworkerEditor::preview(Record record)
{
    const QPointer<CoworkerEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Change request = TeamRead::deletion(record.id());
    const Record answer = co_await request.send(*api);
    // Without the deletion field the stored preview stays as it was and no signal goes out.
    if (!self || !answer.fields().contains(deletionKey))
        co_return;
    m_deletion = answer.object(deletionKey);
    Q_EMIT changed();
}

QCoro::Task<void> CoworkerEditor::prepareDelete(Record record)
{
    const ScreenActivity::Work work = [this, record] {
        return preview(record);
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::nothing, success, work);
}

void CoworkerEditor::startPrepareDelete()
{
    if (m_agent)
        runDetached(prepareDelete(*m_agent), QStringLiteral("previewing a deletion"));
}

QCoro::Task<void> CoworkerEditor::erase(Record agent, qint64 revision, bool keepHomes)
{
    const QPointer<CoworkerEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const CoworkerAction action = CoworkerAction::deleteCoworker(keepHomes, revision);
    const Change request = action.change(agent);
    co_await request.send(*api);
    // A failed request leaves by exception before this line, so dismissed is emitted only after
    // the deletion was accepted.
    if (self)
        Q_EMIT self->dismissed();
}

QCoro::Task<void> CoworkerEditor::remove()
{
    // The revision is the one the person saw in the preview, read before the dialog clears it.
    const std::optional<qint64> revision = previewRevision(m_deletion);
    if (!m_agent || !revision)
        co_return;
    // The values are fixed before the work starts, so closing the dialog or changing the choice
    // afterwards does not alter what is sent.
    const Record agent = *m_agent;
    const qint64 confirmed = *revision;
    const bool keep = m_keepHomes;
    const ScreenActivity::Work work = [this, agent, confirmed, keep] {
        return erase(agent, confirmed, keep);
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::nothing, success, work);
}

// Must be called before closeDeletion, which resets the preview; without its revision remove
// returns and sends nothing.
void CoworkerEditor::startRemove()
{
    runDetached(remove(), QStringLiteral("deleting a coworker"));
}
