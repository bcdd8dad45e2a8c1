/*
 * Picks out a project's chats and stored files and runs the transfers and deletions on them. Each
 * public action hands a private coroutine to m_activity, which carries the busy flag and the
 * problem text, while the private half talks to the server. An upload or a removal ends by running
 * load() again, which replaces m_storage whole. Results leave by signal: changed() asks the screen
 * to read everything again, exportReady() carries a downloaded file, and closed() ends the sheet.
 */
#include "app/projects/ProjectOverview.h"

#include "app/chatfiles/FileImport.h"
#include "app/kit/ErrorText.h"
#include "app/projects/ProjectChats.h"
#include "app/projects/ProjectOwner.h"
#include "client/actions/ProjectRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/documents/ProjectStorage.h"

#include <QLocale>
#include <QPointer>

namespace {

QString entriesKey()
{
    return QStringLiteral("entries");
}

QString nameKey()
{
    return QStringLiteral("name");
}

std::optional<qint64> sizeOf(const Record& entry)
{
    return entry.number(QStringLiteral("size"));
}

QList<Record> files(const Record& answer)
{
    QList<Record> kept;
    for (const Record& entry : answer.records(entriesKey()))
        if (entry.text(QStringLiteral("type")) == QLatin1String("file"))
            kept.append(entry);
    return kept;
}

} // namespace

ProjectOverview::ProjectOverview(ProjectsRequest request, Record project, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_project(std::move(project))
{
    // Both signals of the runner feed changed(), so a screen needs one connection to follow the
    // busy flag, the problem, the storage and the chats.
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ProjectOverview::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ProjectOverview::changed);
    if (m_request.watchChats)
        m_request.watchChats(this, [this] { Q_EMIT changed(); });
}

bool ProjectOverview::owner() const
{
    return ownsProject(m_project, m_request.account());
}

// Filtered afresh from the workspace's chats at each call, with nothing kept here, so a redraw
// after changed() shows the list as it stands then.
QList<Record> ProjectOverview::conversations() const
{
    QList<Record> listed;
    const QString project = m_project.id();
    for (const Record& chat : m_request.chats())
        if (ProjectChats::inProject(chat, project) && !chat.managed() &&
            !ProjectChats::coordinates(chat))
            listed.append(chat);
    return listed;
}

QString ProjectOverview::storageName(const Record& entry)
{
    // "docs/report.pdf" has its last slash at index 4, so the name starts at 5: "report.pdf".
    // Without a slash lastIndexOf gives -1 and the whole name is kept. One trailing slash goes
    // first, since "docs/" would otherwise come out empty.
    QString name = entry.text(nameKey());
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProjectOverview::sizeText(const Record& entry)
{
    // SI units count in thousands: 1500000 bytes read as "1.5 MB" in an English locale.
    return QLocale().formattedDataSize(sizeOf(entry).value_or(0), 1, QLocale::DataSizeSIFormat);
}

QString ProjectOverview::removeQuestion(const Record& entry) const
{
    return QStringLiteral("Delete ") + storageName(entry) +
           QStringLiteral(" from project storage?");
}

QString ProjectOverview::deleteQuestion() const
{
    return QStringLiteral("Delete ") + m_project.text(nameKey()) +
           QStringLiteral(" for every member? Its chats, files and group chats go too.");
}

void ProjectOverview::reload()
{
    runDetached(load(), QStringLiteral("loading a project's storage"));
}

QCoro::Task<void> ProjectOverview::load()
{
    const QString project = m_project.id();
    const std::function<Change()> build = [project] {
        return ProjectRequest::storage(project);
    };
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_storage = files(answer);
        Q_EMIT changed();
    };
    // The failure goes to m_activity and not to m_loading, because the constructor listens to
    // m_activity alone. m_storage is left untouched, so the old rows stay under the message.
    const std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr failure) {
        m_activity.setProblem(errorText(failure));
    };
    co_await m_loads.run(this, m_loading, ScreenActivity::Keep::lines, build, m_request.api, take,
                         failed);
}

// closed() is emitted even when no openChat was given.
void ProjectOverview::open(const Record& chat)
{
    if (m_request.openChat)
        m_request.openChat(chat);
    Q_EMIT closed();
}

QCoro::Task<void> ProjectOverview::upload(QString path)
{
    // The path is copied into the closure and again into sendUpload's by-value parameter. A
    // coroutine keeps such parameters in its own frame, while a reference could dangle after the
    // first suspension.
    const ScreenActivity::Work work = [this, path] {
        return sendUpload(path);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, std::nullopt, work);
}

QCoro::Task<void> ProjectOverview::sendUpload(QString path)
{
    // This object can be destroyed while the import or the upload is awaited. The client and the
    // project id are therefore copied to locals first, and members are used again only once `self`
    // is found alive.
    const QPointer<ProjectOverview> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString project = m_project.id();
    DraftFile file = co_await FileImport::importOriginal(std::move(path));
    const Cancellation never;
    co_await uploadToStorage(*api, std::move(file), project, never);
    // Awaited inside the action, so the action ends only after the list has been read again.
    if (self)
        co_await load();
}

QCoro::Task<void> ProjectOverview::save(Record entry)
{
    const ScreenActivity::Work work = [this, entry] {
        return fetch(entry);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, std::nullopt, work);
}

QCoro::Task<void> ProjectOverview::fetch(Record entry)
{
    const QPointer<ProjectOverview> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString name = storageName(entry);
    // A missing size stands as -1, which the download refuses.
    const qint64 size = sizeOf(entry).value_or(-1);
    const QString project = m_project.id();
    const Cancellation never;
    // Name and size are settled before this wait. If the screen is gone afterwards, the bytes are
    // dropped without a signal.
    const QByteArray bytes = co_await storageFile(*api, project, name, size, never);
    if (self)
        Q_EMIT exportReady(bytes, name);
}

QCoro::Task<void> ProjectOverview::removeStored(Record entry)
{
    const ScreenActivity::Work work = [this, entry] {
        return sendRemoval(entry);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, std::nullopt, work);
}

QCoro::Task<void> ProjectOverview::sendRemoval(Record entry)
{
    const QPointer<ProjectOverview> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    // Built before the first wait, while m_project can still be read. If sending throws, load() is
    // skipped and the list keeps the entry.
    const Change request = ProjectRequest::removeStored(m_project.id(), storageName(entry));
    co_await request.send(*api);
    if (self)
        co_await load();
}

QCoro::Task<void> ProjectOverview::deleteProject()
{
    const ScreenActivity::Work work = [this] {
        return sendDeletion();
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, std::nullopt, work);
}

// The deletion is sent outside the try block: if it throws, the error reaches the action's runner
// and closed() is not emitted, so the sheet stays. Only an error from the refresh is swallowed.
QCoro::Task<void> ProjectOverview::sendDeletion()
{
    const QPointer<ProjectOverview> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Change request = ProjectRequest::remove(m_project.id());
    co_await request.send(*api);
    const std::function<QCoro::Task<void>()> refresh = m_request.refresh;
    // The project is gone either way: a failed refresh is the workspace's to report.
    try {
        if (refresh)
            co_await refresh();
    } catch (...) {
    }
    if (self)
        Q_EMIT closed();
}
