/*
 * Drives one library file's page over the API. A reload fetches the versions, then the uses, makes
 * the newest version the entry and the pick, and starts a read of its preview; picking another
 * version only moves the pick and reads again. Reload and read each hold a QPointer and a number
 * taken at their start, and write nothing after a wait if the page is gone or a later call has
 * taken a higher number. Export and upload run through the activity, and changed tells the widget
 * to draw the state again.
 */
#include "app/library/LibraryFileView.h"

#include "app/chatfiles/FileImport.h"
#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/kit/ScreenActivity.h"
#include "client/api/Change.h"
#include "client/api/Downloads.h"
#include "client/documents/LibraryHistory.h"

#include <QPointer>
#include <algorithm>

namespace {

qint64 numberOf(const Record& version)
{
    return version.number(QStringLiteral("version")).value_or(0);
}

const QString separator = QStringLiteral(" · ");

} // namespace

LibraryFileView::LibraryFileView(LibraryFileRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_activity(new ScreenActivity(this)),
      m_entry(m_request.entry)
{
    connect(m_activity, &ScreenActivity::busyChanged, this, &LibraryFileView::changed);
    connect(m_activity, &ScreenActivity::problemChanged, this, &LibraryFileView::changed);
}

QList<Record> LibraryFileView::newestFirst(QList<Record> versions)
{
    // The reload takes the first element as the newest, so versions numbered 1, 3, 2 have to come
    // out as 3, 2, 1.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const Record& a, const Record& b) { return numberOf(a) > numberOf(b); });
    return versions;
}

QString LibraryFileView::versionLabel(const Record& version)
{
    // Ten characters of an ISO 8601 time are its year, month and day, so the time of day is
    // dropped.
    QString label = QStringLiteral("v") + QString::number(numberOf(version)) + separator +
                    version.text(QStringLiteral("createdAt")).left(10);
    if (const QString author = version.text(QStringLiteral("authorName")); !author.isEmpty())
        label += separator + isolated(author);
    return label;
}

QString LibraryFileView::useLabel(const Record& use)
{
    QString title = use.text(QStringLiteral("title"));
    if (title.isEmpty())
        title = QStringLiteral("Chat");
    return composed(QStringLiteral("%1 · v"), {title}) + QString::number(numberOf(use));
}

QString LibraryFileView::previewOf(const Record& answer)
{
    const QJsonValue text = answer.fields().value(QStringLiteral("text"));
    // The type is tested rather than the length, so an empty file previews as empty text; only a
    // missing or non-string text falls through to the note.
    if (text.isString())
        return text.toString();
    if (const QString note = answer.text(QStringLiteral("note")); !note.isEmpty())
        return note;
    return QStringLiteral("No preview for this format. Export the file to open it.");
}

Record LibraryFileView::selected() const
{
    for (const Record& version : m_versions)
        if (version.id() == m_version)
            return version;
    return {};
}

Record LibraryFileView::current() const
{
    const Record picked = selected();
    if (picked.id().isEmpty())
        return m_entry;
    return LibraryHistory::entry(m_entry, picked);
}

bool LibraryFileView::editable() const
{
    return m_version == m_entry.text(QStringLiteral("currentVersionId"));
}

void LibraryFileView::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    // A QCoro task starts at once and runs on after its handle is dropped, so nothing has to wait
    // for it here.
    [[maybe_unused]] const QCoro::Task<void> loading = reload();
    startRead();
}

QCoro::Task<void> LibraryFileView::reload()
{
    const QPointer<LibraryFileView> self(this);
    const quint64 number = ++m_reloads;
    LibraryHistory::Paths paths;
    try {
        paths = LibraryHistory::history(m_entry);
    } catch (const std::exception& error) {
        // Nothing has been awaited yet, so the page still exists and needs none of the checks made
        // further down.
        m_activity->setProblem(errorText(error));
        co_return;
    }
    // The coroutine holds its own share of the API, which keeps it alive if the page goes while a
    // request is under way.
    std::shared_ptr<VudiAPI> api = m_request.library.api;
    const QueryItems scope = m_request.library.place.scope();
    try {
        const Change versionsRequest = Change::get(paths.versions, scope);
        const Record versionsAnswer = co_await versionsRequest.send(*api);
        // If reload 2 starts while reload 1 waits here, m_reloads is 2 and reload 1 stops on
        // waking, leaving the lists to the later one.
        if (!self || number != m_reloads)
            co_return;
        m_versions = newestFirst(versionsAnswer.records(QString::fromLatin1("versions")));
        // The versions are drawn before the uses are asked for; if that second request fails they
        // stay on show, but the reload ends before the pick moves.
        Q_EMIT changed();
        const Change usesRequest = Change::get(paths.uses, scope);
        const Record usesAnswer = co_await usesRequest.send(*api);
        if (!self || number != m_reloads)
            co_return;
        m_uses = usesAnswer.records(QString::fromLatin1("uses"));
    } catch (const std::exception& error) {
        if (self && number == m_reloads)
            m_activity->setProblem(errorText(error));
        co_return;
    }
    if (!m_versions.isEmpty()) {
        const Record newest = m_versions.first();
        const QString key = QString::fromLatin1("name");
        const QString name = newest.text(key, m_entry.text(key));
        m_entry = LibraryHistory::entry(m_entry, newest).merging(QJsonObject{{key, name}});
        // A newer version takes the pick even from an older one chosen by hand, and then needs a
        // preview of its own. If the newest is already picked, its preview stands.
        if (newest.id() != m_version) {
            m_version = newest.id();
            startRead();
        }
    }
    Q_EMIT changed();
    if (m_request.changed) {
        // Copied into the coroutine, because the page and its m_request may be destroyed during
        // the wait, and a coroutine lambda reads its captures from the function object. Nothing of
        // the page is touched afterwards.
        std::function<QCoro::Task<void>()> changedCallback = m_request.changed;
        co_await changedCallback();
    }
}

void LibraryFileView::pick(const QString& version)
{
    if (version == m_version)
        return;
    m_version = version;
    Q_EMIT changed();
    startRead();
}

void LibraryFileView::startRead()
{
    [[maybe_unused]] const QCoro::Task<void> reading = read();
}

QCoro::Task<void> LibraryFileView::read()
{
    const QPointer<LibraryFileView> self(this);
    // Counted before the check for an empty version, so that even a read that sends no request
    // outdates the one before it.
    const quint64 number = ++m_reads;
    // Cleared first, so the previous version's text is not shown as this one's while the request
    // runs.
    m_preview.reset();
    Q_EMIT changed();
    if (m_version.isEmpty())
        co_return;
    std::shared_ptr<VudiAPI> api = m_request.library.api;
    QueryItems query = m_request.library.place.scope();
    query.insert(QString::fromLatin1("versionId"), m_version);
    const QString path =
        QString::fromLatin1("/api/library/") + m_entry.id() + QString::fromLatin1("/read");
    std::optional<QString> preview;
    try {
        const Change request = Change::get(path, query);
        const Record answer = co_await request.send(*api);
        preview = previewOf(answer);
    } catch (const std::exception& error) {
        // A failed read becomes the preview's text and leaves the activity's problem alone. It
        // goes into a local, as the page may be gone by now.
        preview = errorText(error);
    }
    if (!self || number != m_reads)
        co_return;
    m_preview = preview;
    Q_EMIT changed();
}

void LibraryFileView::exportVersion()
{
    // The record is taken at the click, so picking another version during the download does not
    // change which one is exported.
    m_activity->run([this, picked = current()] { return downloading(picked); });
}

QCoro::Task<void> LibraryFileView::downloading(Record current)
{
    const QPointer<LibraryFileView> self(this);
    std::shared_ptr<VudiAPI> api = m_request.library.api;
    const LibraryLocation place = m_request.library.place;
    Cancellation cancellation;
    QByteArray bytes = co_await download(*api, std::move(current), place, cancellation);
    if (!self)
        co_return;
    // The bytes stay here until finishExport takes them; the signal below is what leads the widget
    // to ask for a path.
    m_export.emplace(std::move(bytes));
    Q_EMIT changed();
}

QString LibraryFileView::exportName() const
{
    // For "reports/q1.txt" this is "q1.txt"; a name ending in a slash leaves nothing and falls
    // back to "file".
    const QString last = m_entry.text(QStringLiteral("name")).section(QLatin1Char('/'), -1);
    return ExportedFile::proposedName(last.isEmpty() ? QStringLiteral("file") : last);
}

void LibraryFileView::finishExport(const QString& path)
{
    // Taken out before writing, because a problem set below can cause a redraw, which would ask
    // for a path again if the export were still here. A cancelled or failed export is forgotten
    // too.
    std::optional<ExportedFile> exported = std::exchange(m_export, std::nullopt);
    if (exported && !path.isEmpty()) {
        try {
            exported->write(path);
        } catch (const std::exception& error) {
            m_activity->setProblem(errorText(error));
        }
    }
    Q_EMIT changed();
}

void LibraryFileView::copyReference()
{
    if (m_request.library.copy)
        m_request.library.copy(LibraryHistory::reference(current()));
    m_copied = true;
    Q_EMIT changed();
}

void LibraryFileView::uploadVersion(const QString& path)
{
    if (path.isEmpty())
        return;
    m_activity->run([this, path] { return uploading(path); });
}

QCoro::Task<void> LibraryFileView::uploading(QString path)
{
    const QPointer<LibraryFileView> self(this);
    std::shared_ptr<VudiAPI> api = m_request.library.api;
    const LibraryLocation place = m_request.library.place;
    // Copied before the first wait, as a reload may replace m_entry, or the page may close, while
    // the file is being read.
    const Record entry = m_entry;
    DraftFile file = co_await FileImport::importOriginal(std::move(path));
    Cancellation cancellation;
    const std::optional<QString> noBase;
    co_await LibraryHistory::replace(*api, entry, std::move(file), place, noBase, cancellation);
    // The upload finishes without the page; only the reload needs it.
    if (self)
        co_await reload();
}

TextEditorRequest LibraryFileView::editRequest()
{
    // The editor may outlive this page, so its callback goes through a QPointer and does nothing
    // once the page is gone.
    const QPointer<LibraryFileView> self(this);
    return TextEditorRequest{
        m_request.library.api,
        TextDocument::Library{m_entry, m_request.library.place},
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->reload();
        },
        {},
        m_request.library.copy,
    };
}
