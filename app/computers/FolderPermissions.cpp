/*
 * Keeps the state behind one folder's permission section and sends the changes made in it. load()
 * and send() run their request through fetch(), store either the failure text or the returned
 * projects, and emit changed() for the widget to redraw. choose() decides between sending at once
 * and asking first; the open questions wait in m_turnOff and m_allow until the caller clears them.
 */
#include "app/computers/FolderPermissions.h"

#include "app/kit/Fetched.h"
#include "app/workspace/ChatList.h"
#include "client/actions/FolderProjects.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString projectsKey()
{
    return QStringLiteral("projects");
}

QString nameOf(const Record& record)
{
    return record.text(QStringLiteral("name"));
}

} // namespace

FolderPermissions::FolderPermissions(std::shared_ptr<VudiAPI> api, ChatList& list, Record folder,
                                     QString computer, Changed changed, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_list(list), m_folder(std::move(folder)),
      m_computer(std::move(computer)), m_changed(std::move(changed))
{}

// The page calls this for a kept section on each of its redraws. Returning early on equal data
// spares the section from rebuilding its rows for nothing.
void FolderPermissions::setFolder(Record folder, QString computer)
{
    if (folder == m_folder && computer == m_computer)
        return;
    m_folder = std::move(folder);
    m_computer = std::move(computer);
    Q_EMIT changed();
}

QString FolderPermissions::headerPattern()
{
    return QStringLiteral("%1 / %2");
}

QStringList FolderPermissions::headerNames() const
{
    return {m_computer, nameOf(m_folder)};
}

QStringList FolderPermissions::policies()
{
    return {QStringLiteral("allow"), QStringLiteral("ask"), QStringLiteral("deny")};
}

QString FolderPermissions::label(const QString& policy)
{
    if (policy == QLatin1String("allow"))
        return QStringLiteral("Allow automatically");
    if (policy == QLatin1String("ask"))
        return QStringLiteral("Ask for each task");
    if (policy == QLatin1String("deny"))
        return QStringLiteral("Block");
    return policy;
}

QString FolderPermissions::policyOf(const Record& row)
{
    return row.text(QStringLiteral("policy"), QStringLiteral("ask"));
}

void FolderPermissions::askTurnOff(std::optional<FolderAction> action)
{
    m_turnOff = std::move(action);
    Q_EMIT changed();
}

// Reads the question stored by askTurnOff(), so that call has to come first. With m_turnOff empty
// the comparison is false and the title is the one for Tavro.
QString FolderPermissions::turnOffTitle() const
{
    const bool appControl = m_turnOff == FolderAction::turnOffAppControl();
    return (appControl ? QStringLiteral("Turn off app control for ")
                       : QStringLiteral("Turn off Tavro for ")) +
           nameOf(m_folder) + QLatin1Char('?');
}

void FolderPermissions::askAllow(std::optional<Record> row)
{
    m_allow = std::move(row);
    Q_EMIT changed();
}

QString FolderPermissions::allowTitle() const
{
    return QStringLiteral("Allow ") + (m_allow ? nameOf(*m_allow) : QString()) +
           QStringLiteral(" in ") + nameOf(m_folder) + QLatin1Char('?');
}

QCoro::Task<void> FolderPermissions::load()
{
    // Numbers the loads so that only the newest one counts: if load 2 starts while load 1 is
    // waiting, load 1 finds m_loads at 2 and drops its answer, whichever arrives first.
    const quint64 number = ++m_loads;
    QPointer<FolderPermissions> self(this);
    const std::shared_ptr<VudiAPI> api = m_api;
    const Record folder = m_folder;
    const std::function<Change()> request = [folder] {
        return folderProjects(folder);
    };
    const Fetched fetched = co_await fetch(request, api);
    if (!self || number != m_loads)
        co_return;
    // A successful load leaves m_problem as it is, because send() stores its failure text there
    // before reloading the rows.
    if (fetched.failure)
        m_problem = fetched.failure;
    else
        m_projects = fetched.answer.records(projectsKey());
    Q_EMIT changed();
}

void FolderPermissions::reload()
{
    runDetached(load(), QStringLiteral("loading a folder's project permissions"));
}

void FolderPermissions::choose(const Record& row, const QString& policy)
{
    // A row without a policy counts as "ask", so picking "ask" on it sends nothing.
    if (policy == policyOf(row))
        return;
    if (policy == QLatin1String("allow")) {
        askAllow(row);
        return;
    }
    startSend(FolderAction::project(row, policy));
}

// m_busy stays set through the follow-up reloads as well, not just the request. Each wait can end
// with this object deleted, hence the check of self before members are touched again.
QCoro::Task<void> FolderPermissions::send(FolderAction action)
{
    m_busy = true;
    Q_EMIT changed();
    QPointer<FolderPermissions> self(this);
    const std::shared_ptr<VudiAPI> api = m_api;
    const Record folder = m_folder;
    const std::function<Change()> request = [action, folder] {
        return action.change(folder);
    };
    const Fetched fetched = co_await fetch(request, api);
    if (!self)
        co_return;
    if (fetched.failure) {
        m_problem = fetched.failure;
        co_await load();
    } else if (action == FolderAction::turnOffAppControl() ||
               action == FolderAction::turnOffTavro()) {
        const Cancellation whole;
        co_await m_list.refresh(whole);
        if (!self)
            co_return;
        // The callback is a coroutine that reads its captures from inside the std::function.
        // Reloading the page can delete this object and m_changed with it, so a local copy keeps
        // those captures alive until the wait is over.
        const Changed reloadPage = m_changed;
        co_await reloadPage();
        if (!self)
            co_return;
        m_problem.reset();
    } else {
        // The answer to a project change already carries the projects, so no second load is
        // needed.
        m_projects = fetched.answer.records(projectsKey());
        m_problem.reset();
    }
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

void FolderPermissions::startSend(FolderAction action)
{
    runDetached(send(std::move(action)), QStringLiteral("changing a folder's permissions"));
}
