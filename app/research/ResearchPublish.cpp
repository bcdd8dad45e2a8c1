/*
 * Lists the files of a run's workspace, keeps a selection across folders and publishes the chosen
 * paths. load() fetches one folder and replaces the shown entries, toggle() adds or removes a
 * path, and publish() sends the whole selection before it awaits the done task and calls dismiss.
 * Listing and publishing share m_activity, so busy state, problem and success line belong to
 * whichever ran last. Each change reaches the view as changed().
 */
#include "app/research/ResearchPublish.h"

#include "app/kit/Fetched.h"
#include "client/actions/ResearchAction.h"
#include "client/actions/ResearchRead.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString pathKey()
{
    return QStringLiteral("path");
}

QString publishedLine(const QString& project)
{
    return QStringLiteral("Published to ") + project;
}

// The listing's entries with their paths relative to the workspace; a "path" the server sent
// is replaced.
QList<Record> placed(const Record& answer, const QString& folder)
{
    QList<Record> entries;
    for (const Record& entry : answer.records(QStringLiteral("entries"))) {
        const QString name = entry.text(QStringLiteral("name"));
        // Entry "a.csv" in folder "out/data" gets the path "out/data/a.csv"; in the top folder the
        // name alone is the path, without a leading slash.
        const QString path = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
        entries.append(entry.merging(QJsonObject{{pathKey(), path}}));
    }
    return entries;
}

} // namespace

ResearchPublish::ResearchPublish(std::shared_ptr<VudiAPI> api, Record run, QString project,
                                 Done done, std::function<void()> dismiss, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_run(std::move(run)), m_project(std::move(project)),
      m_done(std::move(done)), m_dismiss(std::move(dismiss))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ResearchPublish::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ResearchPublish::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ResearchPublish::changed);
}

QString ResearchPublish::header() const
{
    return QStringLiteral("/workspace/") + m_folder;
}

QString ResearchPublish::footer() const
{
    return QStringLiteral("Choose up to 10 files, 25 MiB each. Members of ") + m_project +
           QStringLiteral(" will be able to open them; all other files stay private.");
}

bool ResearchPublish::showsEmpty() const
{
    // The busy check keeps a folder that is still being listed from being described as empty.
    return m_entries.isEmpty() && !busy();
}

QString ResearchPublish::parentFolder() const
{
    // "a/b/c" gives "a/b", and "a" gives the empty path of the top folder, which is its own
    // parent.
    QStringList parts = m_folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

bool ResearchPublish::isChosen(const Record& entry) const
{
    // Matching by full path keeps files of the same name in different folders apart, and lets a
    // selection outlive the listing it was made in.
    return m_chosen.contains(entry.text(pathKey()));
}

bool ResearchPublish::canToggle(const Record& entry) const
{
    // This comes before the limits so that a chosen file can be taken back even when the selection
    // is full.
    if (isChosen(entry))
        return true;
    const std::optional<qint64> size = entry.number(QStringLiteral("size"));
    // A file whose size the listing does not give passes the size limit; only a known size above
    // it is refused.
    return m_chosen.size() < mostFiles && (!size || *size <= largestFile);
}

void ResearchPublish::toggle(const Record& entry)
{
    const QString path = entry.text(pathKey());
    if (isChosen(entry))
        m_chosen.removeAll(path);
    else if (canToggle(entry))
        m_chosen.append(path);
    else
        return;
    Q_EMIT changed();
}

// The path is taken by value because a coroutine keeps only a reference to a reference parameter,
// and the caller's string may be gone after the await.
QCoro::Task<void> ResearchPublish::load(QString path)
{
    // Numbers the listings so that only the newest one counts. If "a" is opened as 1 and "b" as 2
    // before "a" answers, the answer for "a" finds m_request at 2 and is dropped.
    const int number = ++m_request;
    const QPointer<ResearchPublish> self(this);
    m_activity.setBusy(true);
    m_activity.setProblem(std::nullopt);
    m_activity.setDone(std::nullopt);
    const std::shared_ptr<VudiAPI> api = m_api;
    const Record run = m_run;
    const std::function<Change()> request = [run, path] {
        return ResearchRead::files(run, path);
    };
    const Fetched fetched = co_await fetch(request, api);
    // An older listing that ends late must not clear the busy of the one still running.
    if (!self || number != m_request)
        co_return;
    // On failure the folder and its entries stay as they were, so the earlier listing remains
    // beside the problem. Header and entries change together only once the answer is there.
    if (fetched.failure) {
        m_activity.setProblem(fetched.failure);
    } else {
        m_folder = path;
        m_entries = placed(fetched.answer, path);
        Q_EMIT changed();
    }
    // Cleared last: busyChanged makes the view look again, and only then can showsEmpty() report
    // an empty folder.
    m_activity.setBusy(false);
}

void ResearchPublish::open(const QString& path)
{
    runDetached(load(path), QStringLiteral("listing a research run's files"));
}

// A listing under way also makes the activity busy, so a tap on publish during it does nothing.
QCoro::Task<void> ResearchPublish::publish()
{
    // A dropped run reports no failure, so a second tap must not reach the close below.
    if (m_activity.busy())
        co_return;
    const QPointer<ResearchPublish> self(this);
    const ResearchAction action = ResearchAction::publish(m_chosen);
    const Record run = m_run;
    const std::shared_ptr<VudiAPI> api = m_api;
    // The action, the run and the connection are copied into the work, so the selection sent is
    // the one at the tap, whatever is toggled afterwards.
    const ScreenActivity::Work work = [action, run, api]() -> QCoro::Task<void> {
        const Change request = action.change(run);
        co_await request.send(*api);
    };
    const std::optional<QString> success = publishedLine(m_project);
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    // After a failure neither callback runs, so the form stays open with its selection.
    if (!self || outcome.failure)
        co_return;
    // Copied because this object may be destroyed while done() is awaited; self is checked again
    // before dismiss() for the same reason.
    const Done done = m_done;
    const std::function<void()> dismiss = m_dismiss;
    co_await done();
    if (self)
        dismiss();
}

void ResearchPublish::startPublish()
{
    runDetached(publish(), QStringLiteral("publishing research files"));
}
