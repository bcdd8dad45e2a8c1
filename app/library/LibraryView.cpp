/*
 * Holds the state of one library screen and turns what the person does into requests. Listing goes
 * through load(), started by the first appearance, a search, a refresh or a finished change.
 * Changes, uploads and exports go through execute() and running(), which keep m_busy set until the
 * work, including a reload inside it, is over. The screen follows by redrawing on changed(). The
 * coroutines hold a QPointer to the view and test it after an await, since the view can be
 * destroyed while a request is under way.
 */
#include "app/library/LibraryView.h"

#include "app/chatfiles/FileImport.h"
#include "app/kit/ErrorText.h"
#include "client/api/Change.h"
#include "client/api/Downloads.h"
#include "client/api/Uploads.h"
#include "client/async/Cancelled.h"
#include "client/async/Clock.h"

#include <QPointer>

namespace {

// The last component of an entry's "name" ("file" without one), as the save dialog proposes it.
QString exportNameOf(const Record& entry)
{
    const QString name = entry.text(QStringLiteral("name"));
    // "plans/a.txt" gives "a.txt"; "plans/" has an empty last section and so falls back to "file".
    const QString last = name.section(QLatin1Char('/'), -1);
    return ExportedFile::proposedName(last.isEmpty() ? QStringLiteral("file") : last);
}

} // namespace

LibraryView::LibraryView(LibraryRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request))
{}

bool LibraryView::showsPlaces() const
{
    return !place().trash && !place().parent && m_search.isEmpty();
}

QList<Record> LibraryView::projects() const
{
    if (place().project || !m_request.projects)
        return {};
    return m_request.projects();
}

bool LibraryView::showsDone() const
{
    return !place().project && !place().parent && !place().trash;
}

QString LibraryView::header() const
{
    return m_search.isEmpty() ? QStringLiteral("Contents") : QStringLiteral("Search results");
}

bool LibraryView::isFolder(const Record& entry)
{
    return entry.text(QStringLiteral("kind")) == QLatin1String("folder");
}

bool LibraryView::exportable(const Record& entry)
{
    return entry.text(QStringLiteral("kind")) == QLatin1String("file");
}

LibraryRequest LibraryView::at(LibraryLocation place, QString title) const
{
    // Starts from a copy of the whole request, so the api, the clock and the callbacks carry over
    // to the pushed screen; only the place and the title differ.
    LibraryRequest pushed = m_request;
    pushed.place = std::move(place);
    pushed.title = std::move(title);
    return pushed;
}

LibraryRequest LibraryView::folder(const Record& entry) const
{
    return at(LibraryLocation{place().project, entry.id(), false},
              entry.text(QStringLiteral("name")));
}

LibraryRequest LibraryView::trash() const
{
    return at(LibraryLocation{place().project, std::nullopt, true}, QStringLiteral("Trash"));
}

LibraryRequest LibraryView::projectRoot(const Record& project) const
{
    return at(LibraryLocation{project.id(), std::nullopt, false},
              project.text(QStringLiteral("name")));
}

void LibraryView::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    refresh();
}

void LibraryView::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    m_typing.cancel();
    // A cancelled token stays cancelled, so the new wait needs a fresh one. Typing "a" and then
    // "ab" within 300 ms ends the first wait and lists only for "ab".
    m_typing = Cancellation();
    Q_EMIT changed();
    [[maybe_unused]] const QCoro::Task<void> waiting = debounced(m_typing);
}

QCoro::Task<void> LibraryView::debounced(Cancellation cancellation)
{
    const QPointer<LibraryView> self(this);
    if (!m_search.isEmpty()) {
        try {
            co_await m_request.clock.sleep(debounce, cancellation);
        } catch (const Cancelled&) {
            co_return;
        }
    }
    // Tested again after the wait: the view may be gone, or a newer text may have replaced this
    // one.
    if (!self || cancellation.isCancelled())
        co_return;
    co_await load();
}

void LibraryView::refresh()
{
    [[maybe_unused]] const QCoro::Task<void> loading = load();
}

QCoro::Task<void> LibraryView::load()
{
    const QPointer<LibraryView> self(this);
    // With two loads under way, numbered 1 and 2, m_load is 2. Whichever answer comes first, load
    // 1 fails the test below and leaves the entries, the problem and m_loading to load 2.
    const quint64 token = ++m_load;
    m_loading = true;
    Q_EMIT changed();
    const QString search = m_search;
    std::shared_ptr<VudiAPI> api = m_request.api;
    std::optional<QList<Record>> entries;
    std::optional<QString> failure;
    try {
        const QueryItems query = m_request.place.listQuery(search);
        const Change list = Change::get(QString::fromLatin1("/api/library"), query);
        const Record answer = co_await list.send(*api);
        entries = answer.records(QString::fromLatin1("entries"));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self || token != m_load)
        co_return;
    if (entries) {
        // The text can change while its load is still the newest, because the next load waits for
        // the debounce. The answer to the old text is then dropped, and the entries on screen stay
        // until the next load.
        if (m_search == search) {
            m_entries = *entries;
            m_problem.reset();
        }
    } else {
        // A failed listing leaves no old entries behind, so they can't be taken for the contents
        // of this place.
        m_entries.clear();
        m_problem = failure;
    }
    m_loading = false;
    Q_EMIT changed();
}

void LibraryView::execute(Work work)
{
    if (m_busy)
        return;
    m_busy = true;
    m_problem.reset();
    Q_EMIT changed();
    [[maybe_unused]] const QCoro::Task<void> run = running(std::move(work));
}

// `work` lives in this frame, so a lambda's captures outlive the task it returns.
QCoro::Task<void> LibraryView::running(Work work)
{
    const QPointer<LibraryView> self(this);
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    // Only failures thrown by the work arrive here. load() catches its own and sets m_problem
    // itself, so without a failure here that problem must be left as it is.
    if (failure)
        m_problem = failure;
    m_busy = false;
    Q_EMIT changed();
}

void LibraryView::startNewFolder()
{
    m_rename.reset();
}

void LibraryView::startRename(const Record& entry)
{
    m_rename = entry;
}

QString LibraryView::dialogTitle() const
{
    return m_rename ? QStringLiteral("Rename") : QStringLiteral("New folder");
}

void LibraryView::saveName(const QString& name)
{
    // m_rename is copied into the work: an entry means a rename, nullopt means a new folder.
    execute([this, entry = m_rename, name] { return change(entry, name); });
}

void LibraryView::moveToTrash(const Record& entry)
{
    // The same call as in restore(): an entry and no name. The two differ only in the place the
    // view shows, which builds the request.
    execute([this, entry] { return change(entry, std::nullopt); });
}

void LibraryView::restore(const Record& entry)
{
    execute([this, entry] { return change(entry, std::nullopt); });
}

QCoro::Task<void> LibraryView::change(std::optional<Record> entry, std::optional<QString> name)
{
    const QPointer<LibraryView> self(this);
    std::shared_ptr<VudiAPI> api = m_request.api;
    const Change write = entry ? m_request.place.change(*entry, name)
                               : m_request.place.newFolder(name.value_or(QString()));
    co_await write.send(*api);
    // Awaited inside the work, so the screen stays busy until the new list has arrived or failed.
    if (self)
        co_await load();
}

void LibraryView::upload(const QString& path)
{
    if (path.isEmpty())
        return;
    execute([this, path] { return uploading(path); });
}

QCoro::Task<void> LibraryView::uploading(QString path)
{
    const QPointer<LibraryView> self(this);
    std::shared_ptr<VudiAPI> api = m_request.api;
    // Copied before the first await, because m_request goes away with the view while the upload
    // may go on.
    const LibraryLocation place = m_request.place;
    DraftFile file = co_await FileImport::importOriginal(std::move(path));
    Cancellation cancellation;
    co_await ::upload(*api, std::move(file), place, cancellation);
    if (self)
        co_await load();
}

void LibraryView::exportCopy(const Record& entry)
{
    execute([this, entry] { return downloading(entry); });
}

QCoro::Task<void> LibraryView::downloading(Record entry)
{
    const QPointer<LibraryView> self(this);
    std::shared_ptr<VudiAPI> api = m_request.api;
    const LibraryLocation place = m_request.place;
    Cancellation cancellation;
    QByteArray bytes = co_await download(*api, entry, place, cancellation);
    if (!self)
        co_return;
    m_exportName = exportNameOf(entry);
    // No changed() is needed here: running() emits it once this returns, and the screen then finds
    // the export and asks where to save it.
    m_export.emplace(std::move(bytes));
}

void LibraryView::finishExport(const QString& path)
{
    // Emptied before changed() is emitted; otherwise the redraw would find the export still
    // waiting and ask for a path again.
    std::optional<ExportedFile> exported = std::exchange(m_export, std::nullopt);
    if (exported && !path.isEmpty()) {
        try {
            exported->write(path);
        } catch (const std::exception& error) {
            m_problem = errorText(error);
        }
    }
    Q_EMIT changed();
}
