/*
 * Holds one version of a learned skill with the text being edited, and runs the loads and writes
 * on it. load fetches the detail and the list together, then replaces both skill and text and
 * signals bodyLoaded before changed. act sends one write and, as followUp decides, moves to the
 * version the answer names, asks to be closed, or loads again. A failed load drops the skill,
 * while a failed write leaves skill and text alone.
 */
#include "app/skills/SkillReview.h"

#include "client/actions/SkillRead.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString bodyKey()
{
    return QStringLiteral("body");
}

QString skillKey()
{
    return QStringLiteral("skill");
}

QString skillsKey()
{
    return QStringLiteral("skills");
}

QString goneSentence()
{
    return QStringLiteral("This version is no longer available. Reload the skills list.");
}

// The list entry carries the permission flags; the detail's keys win where both have one.
QCoro::Task<Record> fetchVersion(std::shared_ptr<VudiAPI> api, QString id)
{
    const Change detailRequest = SkillRead::skill(id);
    const Change listRequest = SkillRead::skills();
    const Cancellation listCancellation;
    // Both tasks start when called, before the first co_await, so the two requests overlap.
    QCoro::Task<Record> detailSent = detailRequest.send(*api);
    QCoro::Task<Record> listSent = listRequest.send(*api, listCancellation);
    Record detail;
    try {
        detail = co_await detailSent;
    } catch (...) {
        // The list is of no use without the detail; cancelling it and rethrowing makes the
        // detail's error the one that gets out.
        listCancellation.cancel();
        throw;
    }
    const Record list = co_await listSent;
    // An entry with canEdit and the name "A", merged with a detail that has the name "B" and a
    // body, gives canEdit, "B" and the body. Without an entry of this id the version counts as
    // gone, even though its detail arrived.
    for (const Record& entry : list.records(skillsKey()))
        if (entry.id() == id)
            co_return entry.merging(detail.object(skillKey()).fields());
    throw VudiError(goneSentence());
}

// What follows a successful write.
enum class After
{
    followVersion,
    close,
    reload,
};

After followUp(const SkillAction& action)
{
    if (action == SkillAction::discard())
        return After::close;
    const bool reloads = action == SkillAction::activate() || action == SkillAction::enable(true) ||
                         action == SkillAction::enable(false);
    // What is left is a save: drafts are made by the task page, never here.
    return reloads ? After::reload : After::followVersion;
}

} // namespace

SkillReview::SkillReview(std::shared_ptr<VudiAPI> api, QString id, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_id(std::move(id))
{
    connect(&m_activity, &ScreenActivity::problemChanged, this, &SkillReview::changed);
    connect(&m_activity, &ScreenActivity::busyChanged, this, &SkillReview::changed);
}

void SkillReview::setBody(const QString& body)
{
    if (body == m_body)
        return;
    m_body = body;
    Q_EMIT changed();
}

bool SkillReview::dirty() const
{
    // The comparison is exact: one added space makes the text dirty, and removing it again makes
    // it clean.
    return m_skill && m_body != m_skill->text(bodyKey());
}

bool SkillReview::canSave() const
{
    // Against a loaded "Use tabs", an editor holding two spaces is dirty but trims to nothing, so
    // it cannot be saved.
    return dirty() && !TextRules::trimmed(m_body).isEmpty();
}

bool SkillReview::isDraft() const
{
    return m_skill && m_skill->text(QStringLiteral("status")) == QLatin1String("draft");
}

// A draft's enabled flag is not read. Without a projectId, a draft gives "Personal · only you ·
// Draft"; with one, a finished skill that is enabled gives "Shared with a project · Active".
QString SkillReview::caption(const Record& skill)
{
    const QString place = skill.text(QStringLiteral("projectId")).isEmpty()
                              ? QStringLiteral("Personal \u00b7 only you")
                              : QStringLiteral("Shared with a project");
    QString state;
    if (skill.text(QStringLiteral("status")) == QLatin1String("draft"))
        state = QStringLiteral("Draft");
    else
        state = skill.flag(QStringLiteral("enabled")) ? QStringLiteral("Active")
                                                      : QStringLiteral("Disabled");
    return place + QStringLiteral(" \u00b7 ") + state;
}

void SkillReview::reload()
{
    runDetached(load(), QStringLiteral("loading a learned skill"));
}

QCoro::Task<void> SkillReview::load()
{
    const std::shared_ptr<VudiAPI> api = m_api;
    const QString id = m_id;
    // Captures copies and not this, so a later setId does not touch a request under way.
    const std::function<QCoro::Task<Record>()> fetch = [api, id] {
        return fetchVersion(api, id);
    };
    const std::function<void(const Record&)> take = [this](const Record& skill) {
        m_skill = skill;
        m_body = skill.text(bodyKey());
        m_activity.setProblem(std::nullopt);
        Q_EMIT bodyLoaded();
        Q_EMIT changed();
    };
    const std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr) {
        m_skill.reset();
        Q_EMIT changed();
    };
    co_await m_loads.gather(this, m_activity, ScreenActivity::Keep::lines, fetch, take, failed);
}

void SkillReview::startAct(SkillAction action)
{
    runDetached(act(std::move(action)), QStringLiteral("acting on a learned skill"));
}

QCoro::Task<void> SkillReview::act(SkillAction action)
{
    if (!m_skill)
        co_return;
    const QPointer<SkillReview> self(this);
    const Record skill = *m_skill;
    const std::shared_ptr<VudiAPI> api = m_api;
    const After after = followUp(action);
    const std::optional<QString> noDoneLine;
    // This lambda is a coroutine that reads its captures from the closure object, so work stays a
    // named local, alive until run is done.
    const ScreenActivity::Work work = [self, skill, api, action, after]() -> QCoro::Task<void> {
        const Change change = action.change(skill);
        const Record answer = co_await change.send(*api);
        if (!self)
            co_return;
        const QString version = answer.object(skillKey()).id();
        // A save whose answer carries no version id falls through to a plain load of the current
        // one.
        if (after == After::followVersion && !version.isEmpty()) {
            self->setId(version);
            co_return;
        }
        if (after == After::close) {
            Q_EMIT self->dismissed();
            co_return;
        }
        co_await self->load();
    };
    co_await m_activity.run(ScreenActivity::Keep::lines, noDoneLine, work);
}

void SkillReview::setId(const QString& id)
{
    // Answered with the version shown, the save has nothing new to load.
    if (id == m_id)
        return;
    // Must come before the reload, since load copies m_id as soon as it starts.
    m_id = id;
    reload();
}
