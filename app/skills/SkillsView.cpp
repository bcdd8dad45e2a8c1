/*
 * Holds the learned skills last loaded and the scope that filters them, and answers what a list
 * should show. load() replaces the whole list through its take callback, and a scope change
 * filters the list already held without a new request. New skills, a new scope, a changed problem
 * and changed projects all arrive at the listener as the one signal changed(), after which it
 * reads everything again.
 */
#include "app/skills/SkillsView.h"

#include "app/kit/Composed.h"
#include "app/workspace/ChatList.h"
#include "client/actions/SkillRead.h"
#include "client/async/TaskSlot.h"

namespace {

const QString separator = QStringLiteral(" \u00b7 ");

QString projectKey()
{
    return QStringLiteral("projectId");
}

QString skillsKey()
{
    return QStringLiteral("skills");
}

} // namespace

SkillsView::SkillsView(std::shared_ptr<VudiAPI> api, ChatList& chatList, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_chatList(chatList)
{
    connect(&m_activity, &ScreenActivity::problemChanged, this, &SkillsView::changed);
    // Other chat list changes are ignored, since only the projects feed the scopes and the place
    // names.
    connect(&m_chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes.testFlag(ChatList::Projects))
            Q_EMIT changed();
    });
}

void SkillsView::setScope(const QString& scope)
{
    // Picking the current scope again emits nothing, which spares the listener a rebuild.
    if (scope == m_scope)
        return;
    m_scope = scope;
    Q_EMIT changed();
}

QList<Record> SkillsView::projects() const
{
    return m_chatList.projects();
}

QList<Record> SkillsView::shown() const
{
    if (!m_skills)
        return {};
    if (m_scope == QLatin1String("all"))
        return *m_skills;
    // A personal skill has no project; a project scope matches its id exactly.
    const QString project = m_scope == QLatin1String("personal") ? QString() : m_scope;
    QList<Record> matching;
    for (const Record& skill : *m_skills)
        if (skill.text(projectKey()) == project)
            matching.append(skill);
    return matching;
}

QString SkillsView::place(const Record& skill) const
{
    const QString project = skill.text(projectKey());
    if (project.isEmpty())
        return QStringLiteral("Personal");
    for (const Record& known : m_chatList.projects())
        if (known.text(QStringLiteral("id")) == project)
            return known.text(QStringLiteral("name"));
    // The skill names a project that the chat list does not hold, so a general word stands in for
    // its name.
    return QStringLiteral("Project");
}

QString SkillsView::caption(const Record& skill) const
{
    const QString description = skill.text(QStringLiteral("description"));
    return joined({place(skill), description}, separator);
}

bool SkillsView::awaitsReview(const Record& skill)
{
    return skill.text(QStringLiteral("status")) == QLatin1String("draft");
}

QString SkillsView::stateWord(const Record& skill)
{
    // Draft is tested before the enabled flag, so an enabled draft still reads "Review draft" and
    // not "Active".
    if (awaitsReview(skill))
        return QStringLiteral("Review draft");
    return skill.flag(QStringLiteral("enabled")) ? QStringLiteral("Active") : QStringLiteral("Off");
}

void SkillsView::reload()
{
    runDetached(load(), QStringLiteral("loading the learned skills"));
}

QCoro::Task<void> SkillsView::load()
{
    const Change request = SkillRead::skills();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        // The list is stored before the problem is cleared, because clearing it can already emit
        // changed() through problemChanged, and a listener must then read the new skills.
        m_skills = answer.records(skillsKey());
        m_activity.setProblem(std::nullopt);
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::lines, request, m_api, take);
}
