/*
 * Holds the editable state of one project and sends its changes. show fills the fields from the
 * record and starts load, which reads the members and then the skills. The change methods each
 * build a ProjectAction and pass it through submit, which has the ScreenActivity run send. send
 * delivers the change, refreshes, and then either reports the page finished or loads the lists
 * again. The setters and load emit changed so that a page can redraw.
 */
#include "app/projects/ProjectEditor.h"

#include "app/kit/ErrorText.h"
#include "app/projects/ProjectOwner.h"
#include "app/projects/ProjectsView.h"
#include "client/actions/ProjectRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString membersKey()
{
    return QStringLiteral("members");
}

QString skillsKey()
{
    return QStringLiteral("skills");
}

} // namespace

ProjectEditor::ProjectEditor(ProjectsRequest request, Record project, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_project(std::move(project))
{
    // Busy and problem changes are passed on as changed, so a page has one signal to listen to for
    // all it draws.
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ProjectEditor::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ProjectEditor::changed);
}

bool ProjectEditor::owner() const
{
    return ownsProject(m_project, m_request.account());
}

bool ProjectEditor::administrator() const
{
    return m_request.account().flag(QStringLiteral("isAdmin"));
}

void ProjectEditor::setName(QString name)
{
    if (name == m_name)
        return;
    m_name = std::move(name);
    Q_EMIT changed();
}

void ProjectEditor::setInstructions(QString instructions)
{
    // The page's instructions field also reports text set by code. Once the text is equal this
    // check ends the round of changed, redraw, textChanged and back here.
    if (instructions == m_instructions)
        return;
    m_instructions = std::move(instructions);
    Q_EMIT changed();
}

void ProjectEditor::setEmail(QString email)
{
    if (email == m_email)
        return;
    m_email = std::move(email);
    Q_EMIT changed();
}

QString ProjectEditor::memberName(const Record& member)
{
    const QString name = member.text(QStringLiteral("name"));
    return name.isEmpty() ? member.text(QStringLiteral("email")) : name;
}

QString ProjectEditor::memberDetail(const Record& member)
{
    // The status is looked at first, so someone only invited is not shown with a role yet.
    if (member.text(QStringLiteral("status")) == QLatin1String("invited"))
        return QStringLiteral("Invited");
    return ProjectsView::roleText(member);
}

// Works out one row's menu. A row whose role is not "member" gets none. The owner gets "Remove
// access" on member rows, plus the transfer when the member is active, so an invited one can be
// removed but not made owner. A member gets "Leave project" on their own row and nothing on the
// others.
ProjectEditor::MemberActions ProjectEditor::actions(const Record& member) const
{
    MemberActions offered;
    const bool mine = member.id() == m_request.account().id();
    if (member.text(QStringLiteral("role")) != QLatin1String("member") || !(owner() || mine))
        return offered;
    offered.menu = true;
    offered.transfer = owner() && member.text(QStringLiteral("status")) == QLatin1String("active");
    offered.remove = owner() ? QStringLiteral("Remove access") : QStringLiteral("Leave project");
    return offered;
}

// The name comes from the field, not from the record, so an edit not yet saved shows in the
// question.
QString ProjectEditor::inviteQuestion() const
{
    return QStringLiteral("Invite ") + m_email + QStringLiteral(" to join ") + m_name +
           QStringLiteral(" and access shared chats and files?");
}

QString ProjectEditor::transferQuestion(const Record& member) const
{
    return QStringLiteral("Make ") + member.text(QStringLiteral("email")) +
           QStringLiteral(" the owner of ") + m_name +
           QStringLiteral("? You will become a member.");
}

QString ProjectEditor::removeQuestion(const Record& member) const
{
    return QStringLiteral("Remove ") + member.text(QStringLiteral("email")) +
           QStringLiteral(" from ") + m_name + QLatin1Char('?');
}

// Replaces whatever was typed in the two fields. They are filled before the load starts, so they
// show without waiting for the server.
void ProjectEditor::show()
{
    setName(m_project.text(QStringLiteral("name")));
    setInstructions(m_project.text(QStringLiteral("instructions")));
    runDetached(load(), QStringLiteral("loading a project's members"));
}

QCoro::Task<void> ProjectEditor::load()
{
    // The editor may be destroyed while a request is out. What the requests need is copied into
    // the coroutine, and self is tested after each co_await before a member is touched.
    const QPointer<ProjectEditor> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString project = m_project.id();
    try {
        const Change members = ProjectRequest::members(project);
        const Record listed = co_await members.send(*api);
        if (!self)
            co_return;
        m_members = listed.records(membersKey());
        // The members show before the skills are asked for, and they stay when the skills request
        // fails.
        Q_EMIT changed();
        const Change skills = ProjectRequest::skills(project);
        const Record switched = co_await skills.send(*api);
        if (!self)
            co_return;
        m_skills = switched.records(skillsKey());
        Q_EMIT changed();
    } catch (...) {
        // A failure that arrives after the editor has gone is dropped, as there is no page left to
        // show it.
        if (self)
            m_activity.setProblem(errorText(std::current_exception()));
    }
}

QCoro::Task<void> ProjectEditor::save()
{
    co_await submit(ProjectAction::edit(m_name, m_instructions), true);
}

QCoro::Task<void> ProjectEditor::invite()
{
    co_await submit(ProjectAction::invite(m_email), false);
}

QCoro::Task<void> ProjectEditor::remove(Record member)
{
    // Removing oneself closes the page; removing somebody else keeps it open and reloads the
    // lists.
    const bool leaving = member.id() == m_request.account().id();
    co_await submit(ProjectAction::remove(member), leaving);
}

QCoro::Task<void> ProjectEditor::transfer(Record member)
{
    co_await submit(ProjectAction::transfer(member), true);
}

QCoro::Task<void> ProjectEditor::setSkill(Record skill, bool enabled)
{
    co_await submit(ProjectAction::skill(skill.id(), enabled), false);
}

QCoro::Task<void> ProjectEditor::submit(ProjectAction action, bool closes)
{
    // The lambda is not a coroutine itself. It hands copies to send, whose by-value parameters
    // live in send's own frame, so they last through its suspensions.
    const ScreenActivity::Work work = [this, action, closes] {
        return send(action, closes);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, std::nullopt, work);
}

// Runs one change from start to end. If sending throws, the refresh, the closing and the reload
// are all skipped and the exception goes to the activity that runs this.
QCoro::Task<void> ProjectEditor::send(ProjectAction action, bool closes)
{
    const QPointer<ProjectEditor> self(this);
    // Copies, so the change ends even when the page closes meanwhile.
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::function<QCoro::Task<void>()> refresh = m_request.refresh;
    const QString actor = m_request.account().id();
    const Change change = action.change(m_project, actor);
    co_await change.send(*api);
    // Comes before the test of self, so the refresh still happens when the page was closed during
    // the change. refresh must be set, as it is called without a test.
    co_await refresh();
    if (!self)
        co_return;
    if (closes) {
        // Nothing of the editor is used after this signal, since its receiver may end the page.
        Q_EMIT finished();
        co_return;
    }
    // Reached after an invitation, the removal of somebody else or a skill switch: the address
    // field is emptied and the lists are read again.
    setEmail(QString());
    co_await load();
}
