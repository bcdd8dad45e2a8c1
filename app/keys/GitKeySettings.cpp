/*
 * Keeps the state behind the Git keys page: the loaded keys and the name and project entered for a
 * new one. Changes to the fields, the list and the activity all come out as the one signal
 * changed, so a listener has a single thing to redraw on. Creating a key sends the request, clears
 * the name and loads the list again, so the new key appears from the server's answer and is not
 * added locally.
 */
#include "app/keys/GitKeySettings.h"

#include "app/kit/Composed.h"
#include "client/actions/GitKeyAction.h"
#include "client/actions/KeyListRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>
#include <algorithm>

namespace {

QString keysKey()
{
    return QStringLiteral("keys");
}

QString createdText()
{
    return QStringLiteral("Key created. Add its public key to your Git host.");
}

} // namespace

GitKeySettings::GitKeySettings(KeysRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &GitKeySettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &GitKeySettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &GitKeySettings::changed);
}

// A key without a project name reads as personal: fingerprint "ab:cd" alone gives "Personal ·
// ab:cd", and with project "Site" it gives "Site · ab:cd".
QString GitKeySettings::detail(const Record& key)
{
    return composed(QStringLiteral("%1 · %2"),
                    {key.text(QStringLiteral("projectName"), QStringLiteral("Personal")),
                     key.text(QStringLiteral("fingerprint"))});
}

// Setting the same name again emits nothing, which spares listeners a needless redraw.
void GitKeySettings::setName(QString name)
{
    if (name == m_name)
        return;
    m_name = std::move(name);
    Q_EMIT changed();
}

// The stored id is checked at each read and is not erased, so the choice comes back if the project
// is offered again.
QString GitKeySettings::project() const
{
    // A project no longer offered (gone, or no longer the person's) goes with its row.
    const QList<Record> offered = owned();
    const bool listed = std::any_of(offered.begin(), offered.end(), [this](const Record& project) {
        return project.text(QStringLiteral("id")) == m_project;
    });
    return listed ? m_project : QString();
}

// Takes the id without checking it against the offered projects; project() does that when the
// value is read.
void GitKeySettings::setProject(QString project)
{
    if (project == m_project)
        return;
    m_project = std::move(project);
    Q_EMIT changed();
}

// An empty role counts as owned. Of three projects with the roles "", "owner" and "member", the
// first two are returned, in their given order.
QList<Record> GitKeySettings::owned() const
{
    QList<Record> owned;
    for (const Record& project : m_context.projects()) {
        const QString role = project.text(QStringLiteral("role"));
        if (role.isEmpty() || role == QLatin1String("owner"))
            owned.append(project);
    }
    return owned;
}

// A name of just spaces and tabs counts as empty, so " \t " does not allow a key to be created.
bool GitKeySettings::canCreate() const
{
    return !TextRules::trimmedSpacesAndTabs(m_name).isEmpty();
}

void GitKeySettings::reload()
{
    runDetached(load(), QStringLiteral("loading the Git keys"));
}

void GitKeySettings::startCreate()
{
    runDetached(create(), QStringLiteral("creating a Git key"));
}

QCoro::Task<void> GitKeySettings::load(bool keeping)
{
    // create loads with keeping set, so that the reload after a failed creation does not wipe the
    // problem the person still has to read.
    const ScreenActivity::Keep keep =
        keeping ? ScreenActivity::Keep::oldProblem : ScreenActivity::Keep::nothing;
    const Change request = KeyListRequest::gitKeys();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_keys = answer.records(keysKey());
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, keep, request, m_context.api, take);
}

QCoro::Task<void> GitKeySettings::create()
{
    QPointer<GitKeySettings> self(this);
    const std::optional<QString> doneLine = createdText();
    const ScreenActivity::Work work = [this] {
        return send();
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, doneLine, work);
    // The page can be closed while the request is out, so members are touched again only after
    // this check. The reload follows a failed creation as well as a successful one.
    if (!self)
        co_return;
    co_await load(true);
}

QCoro::Task<void> GitKeySettings::send()
{
    const std::optional<QString> project = this->project();
    const Change request = GitKeyAction::create(m_name, project).change(Record());
    // A local share of the API keeps it alive through the wait, even if this object and its
    // m_context are deleted meanwhile.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<GitKeySettings> self(this);
    co_await request.send(*api);
    if (!self)
        co_return;
    // Reached only when the send did not throw, so a failed creation leaves the typed name in
    // place for another try. The chosen project stays in both cases.
    setName(QString());
}
