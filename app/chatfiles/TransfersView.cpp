/*
 * Holds the state behind a chat's files and transfers screen: the folder shown, the chosen file,
 * the transfer being prepared and the list of transfers. Public actions go through run() to
 * perform(), which lets one at a time proceed, records a failure and emits changed(). Beside them
 * a poll re-reads the transfers while one is in flight, and gives way to actions. The tasks are
 * detached and may outlast the view, so each checks a QPointer after a wait before it touches a
 * member.
 */
#include "app/chatfiles/TransfersView.h"

#include "app/chatfiles/FileImport.h"
#include "app/kit/ErrorText.h"
#include "app/workspace/ChatList.h"
#include "client/actions/WorkspaceFiles.h"
#include "client/api/Downloads.h"
#include "client/api/Uploads.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QCryptographicHash>
#include <QPointer>
#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// The wait comes before each read, so a new poll makes its first request after three seconds.
constexpr std::chrono::milliseconds pollEvery = 3s;

QString chatIdKey()
{
    return QStringLiteral("chatId");
}

QString stateKey()
{
    return QStringLiteral("state");
}

QString transfersKey()
{
    return QStringLiteral("transfers");
}

QString awaiting()
{
    return QStringLiteral("awaiting_approval");
}

// A state not listed here counts as unfinished, so such a transfer is still followed and can be
// cancelled.
bool finished(const QString& state)
{
    return state == QLatin1String("completed") || state == QLatin1String("failed") ||
           state == QLatin1String("cancelled") || state == QLatin1String("expired");
}

// A chat's words: its title, else its last message, else "New chat".
QString titled(const Record& chat)
{
    QString title = chat.text(QStringLiteral("title"));
    if (title.isEmpty())
        title = chat.text(QStringLiteral("lastMessage"), QStringLiteral("New chat"));
    return title;
}

VudiError checksumMismatch()
{
    return VudiError(QStringLiteral("The file checksum did not match."));
}

// Takes the part after the last slash: "out/report.csv" gives "report.csv". A path that is empty
// or ends in a slash leaves "", which proposedName() turns into "file".
QString exportNameFor(const Record& transfer)
{
    const QString source = transfer.text(QStringLiteral("sourcePath"));
    return ExportedFile::proposedName(source.section(QLatin1Char('/'), -1));
}

QString previewText(const Record& answer)
{
    // The binary flag wins: content and the truncation note are then ignored.
    if (answer.flag(QStringLiteral("binary")))
        return QStringLiteral("Binary file");
    QString text = answer.text(QStringLiteral("content"), QStringLiteral("Empty file"));
    if (answer.flag(QStringLiteral("truncated")))
        text += QStringLiteral("\n\u2026 Preview truncated");
    return text;
}

} // namespace

TransfersView::TransfersView(TransfersRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_key(TextRules::newUuid())
{}

// Ends the poll's wait; tasks still under way find the view gone through their QPointer.
TransfersView::~TransfersView()
{
    m_poll.cancel();
}

bool TransfersView::uploadAllowed() const
{
    const Record& chat = m_context.chat;
    return !chat.isVoda() && !chat.managed() &&
           chat.text(QStringLiteral("mode")) == QLatin1String("agent");
}

// The root is the empty path and gives "Workspace /"; the folder "docs/old" gives "Workspace
// /docs/old".
QString TransfersView::header() const
{
    return QStringLiteral("Workspace /") + m_directory;
}

QString TransfersView::moreText() const
{
    if (m_more < 1)
        return {};
    return QString::number(m_more) + QStringLiteral(" more entries outside this listing.");
}

// Paths are relative to the workspace root and carry no leading slash: "a.txt" at the root,
// "docs/a.txt" inside "docs".
QString TransfersView::pathOf(const Record& entry) const
{
    const QString name = entry.text(QStringLiteral("name"));
    return m_directory.isEmpty() ? name : m_directory + QLatin1Char('/') + name;
}

// "a/b/c" gives "a/b", while "a" and "" both give "", the root, so going up from the root stays
// there.
QString TransfersView::parent(const QString& directory)
{
    QStringList pieces = directory.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeLast();
    return pieces.join(QLatin1Char('/'));
}

void TransfersView::setTarget(const QString& target)
{
    if (target == m_target)
        return;
    m_target = target;
    // m_key belongs to one exact combination of file, target and destination. A real change needs
    // a new key; setting the same value returns earlier and keeps it.
    m_key = TextRules::newUuid();
    Q_EMIT changed();
}

void TransfersView::setDestination(const QString& destination)
{
    if (destination == m_destination)
        return;
    m_destination = destination;
    m_key = TextRules::newUuid();
    Q_EMIT changed();
}

// A transfer waiting for approval is not in flight here, so it alone does not start the poll.
bool TransfersView::pending() const
{
    return std::any_of(m_transfers.begin(), m_transfers.end(), [](const Record& transfer) {
        const QString state = transfer.text(stateKey());
        return !finished(state) && state != awaiting();
    });
}

// Tries this chat, then the offered targets, whose label adds the location, then the account's
// chats. An unknown chat is shown by its id.
QString TransfersView::name(const QString& chat) const
{
    if (chat == chatId())
        return titled(m_context.chat);
    for (const Record& target : m_targets)
        if (target.text(chatIdKey()) == chat)
            return targetLabel(target);
    for (const Record& known : m_context.chats.chats())
        if (known.id() == chat)
            return titled(known);
    return chat;
}

QString TransfersView::targetLabel(const Record& target)
{
    return titled(target) + QStringLiteral(" \u00B7 ") + target.text(QStringLiteral("location"));
}

QString TransfersView::stateText(const Record& transfer)
{
    QString state = transfer.text(stateKey());
    // "awaiting_approval" becomes "awaiting approval" before the words are capitalized.
    state.replace(QLatin1Char('_'), QLatin1Char(' '));
    return TextRules::capitalizedWords(state);
}

bool TransfersView::awaitsApproval(const Record& transfer)
{
    return transfer.text(stateKey()) == awaiting();
}

// Unlike pending(), this includes a transfer that still awaits approval.
bool TransfersView::cancellable(const Record& transfer)
{
    return !finished(transfer.text(stateKey()));
}

// A completed transfer without a destination chat is an export, and only that can be saved to
// disk.
bool TransfersView::savable(const Record& transfer)
{
    return transfer.text(stateKey()) == QLatin1String("completed") &&
           transfer.text(QStringLiteral("destinationChatId")).isEmpty();
}

void TransfersView::open(const Record& entry)
{
    const QString type = entry.text(QStringLiteral("type"));
    if (type == QLatin1String("dir")) {
        const QString path = pathOf(entry);
        run([this, path] { return browse(path); }, "opening a workspace folder");
    } else if (type == QLatin1String("file")) {
        // Entries that are neither "dir" nor "file" do nothing when opened.
        select(entry);
    }
}

// Starts a new transfer form. Choosing "a.txt" in "docs" sets the file to "docs/a.txt" and
// proposes "inputs/a.txt", with no target chosen yet.
void TransfersView::select(const Record& entry)
{
    m_file = pathOf(entry);
    m_destination = QStringLiteral("inputs/") + entry.text(QStringLiteral("name"));
    m_target.clear();
    m_key = TextRules::newUuid();
    m_preview.reset();
    Q_EMIT changed();
}

void TransfersView::deselect()
{
    m_file.clear();
    m_preview.reset();
    Q_EMIT changed();
}

void TransfersView::up()
{
    const QString path = parent(m_directory);
    run([this, path] { return browse(path); }, "going up a workspace folder");
}

void TransfersView::refresh()
{
    const QString path = m_directory;
    run([this, path] { return browse(path); }, "reading a workspace");
}

void TransfersView::showPreview()
{
    const QString path = m_file;
    run([this, path] { return previewOf(path); }, "previewing a workspace file");
}

void TransfersView::upload(const QString& localPath)
{
    if (localPath.isEmpty())
        return;
    run([this, localPath] { return uploadFrom(localPath); }, "uploading into a workspace");
}

void TransfersView::requestTransfer()
{
    // The action takes its values now, so edits made while it runs do not alter the request. After
    // a failure the key is unchanged, and repeating the same form sends the same key.
    const TransferAction action = TransferAction::start(m_file, m_target, m_destination, m_key);
    run([this, action] { return change(action, true); }, "requesting a file transfer");
}

void TransfersView::approve(const Record& transfer)
{
    const TransferAction action = TransferAction::approve(transfer);
    run([this, action] { return change(action, false); }, "approving a file transfer");
}

void TransfersView::cancelTransfer(const Record& transfer)
{
    const TransferAction action = TransferAction::cancel(transfer);
    run([this, action] { return change(action, false); }, "cancelling a file transfer");
}

void TransfersView::saveCopy(const Record& transfer)
{
    run([this, transfer] { return download(transfer); }, "saving an exported file");
}

void TransfersView::finishExport(const QString& path)
{
    if (!m_export)
        return;
    // Taken out before writing, so the export is spent even when the person cancels or the write
    // fails; another try needs a new saveCopy().
    const ExportedFile file = std::move(*m_export);
    m_export.reset();
    if (!path.isEmpty()) {
        try {
            file.write(path);
        } catch (...) {
            m_problem = errorText(std::current_exception());
        }
    }
    Q_EMIT changed();
}

void TransfersView::appear()
{
    if (!m_appeared) {
        m_appeared = true;
        run([this] { return browse(QString()); }, "reading a workspace");
    }
    // Shown again, the re-reading starts over even after a failed read ended it.
    m_poll.cancel();
    // With the flag cleared, followPending() sees a difference if something is in flight and
    // starts a new poll; otherwise it returns at once.
    m_polling = false;
    followPending();
}

void TransfersView::run(Work work, const char* what)
{
    runDetached(perform(std::move(work)), QString::fromLatin1(what));
}

QCoro::Task<void> TransfersView::perform(Work work)
{
    // An action asked for while another runs is dropped, not queued.
    if (m_busy)
        co_return;
    m_busy = true;
    // Marks polled lists requested before this action as outdated; history() compares the number.
    ++m_request;
    m_problem.reset();
    Q_EMIT changed();
    const QPointer<TransfersView> self(this);
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        // Kept for after the QPointer check, since both m_problem and the report function belong
        // to the view.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The screen's own line is set before the error is passed on, as report() may end the
        // session.
        m_problem = errorText(failure);
        if (m_context.report)
            m_context.report(failure);
    }
    m_busy = false;
    Q_EMIT changed();
}

// Reads the transfers, the target chats and the folder one after another. A failure in one throws
// out of the task, so the later reads do not happen.
QCoro::Task<void> TransfersView::browse(QString path)
{
    const QPointer<TransfersView> self(this);
    co_await history(false);
    if (!self)
        co_return;
    const Change read = WorkspaceFiles::targets();
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Record answer = co_await read.send(*api);
    if (!self)
        co_return;
    const QString own = chatId();
    m_targets.clear();
    for (const Record& target : answer.records(QLatin1String("targets"))) {
        // This chat and targets without an id cannot be chosen as a destination.
        const QString id = target.text(chatIdKey());
        if (!id.isEmpty() && id != own)
            m_targets.append(target);
    }
    // A chosen chat no longer offered goes with its row: the picker shows what will be sent.
    const bool offered = std::any_of(m_targets.begin(), m_targets.end(), [this](const Record& t) {
        return t.text(chatIdKey()) == m_target;
    });
    if (!m_target.isEmpty() && !offered) {
        m_target.clear();
        m_key = TextRules::newUuid();
    }
    Q_EMIT changed();
    co_await listing(path);
}

QCoro::Task<void> TransfersView::listing(QString path)
{
    const QPointer<TransfersView> self(this);
    const Change read = WorkspaceFiles::listing(chatId(), path);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Record answer = co_await read.send(*api);
    if (!self)
        co_return;
    m_entries = answer.records(QLatin1String("entries"));
    m_more = answer.number(QLatin1String("more")).value_or(0);
    // Re-reading the same folder keeps the chosen file and its preview; moving to another drops
    // them. m_directory changes only once the answer is here, so a failed read leaves the old
    // folder on screen.
    if (m_directory != path) {
        m_file.clear();
        m_preview.reset();
    }
    m_directory = path;
    Q_EMIT changed();
}

QCoro::Task<void> TransfersView::history(bool polling)
{
    const QPointer<TransfersView> self(this);
    const quint64 request = m_request;
    const Change read = WorkspaceFiles::transfers(chatId());
    const std::shared_ptr<VudiAPI> api = m_context.api;
    // Only a polled read carries m_poll. An action's read gets a fresh Cancellation, so stopping
    // the poll cannot end it.
    const Cancellation cancellation = polling ? m_poll : Cancellation();
    const Record answer = co_await read.send(*api, cancellation);
    cancellation.check();
    if (!self)
        co_return;
    // A polled list is older than what an action started meanwhile will load.
    if (polling && (m_busy || m_request != request))
        co_return;
    setTransfers(answer.records(transfersKey()));
}

void TransfersView::setTransfers(QList<Record> transfers)
{
    m_transfers = std::move(transfers);
    Q_EMIT changed();
    followPending();
}

// The re-reading runs exactly while a transfer is in flight; it starts over when that changes.
void TransfersView::followPending()
{
    const bool inFlight = pending();
    // Equal values mean the right thing is happening already; a running poll keeps its rhythm.
    if (inFlight == m_polling)
        return;
    m_poll.cancel();
    m_polling = inFlight;
    if (!inFlight)
        return;
    // The old Cancellation has been used up by cancel(), so each poll gets its own.
    m_poll = Cancellation();
    runDetached(poll(m_poll), QStringLiteral("following file transfers"));
}

QCoro::Task<void> TransfersView::poll(Cancellation cancellation)
{
    const QPointer<TransfersView> self(this);
    Clock& clock = m_context.clock;
    try {
        while (true) {
            co_await clock.sleep(pollEvery, cancellation);
            if (!self || cancellation.isCancelled())
                co_return;
            // Skips this round and sleeps again, since actions load their own data.
            if (m_busy)
                continue;
            co_await history(true);
            // history() can reach followPending(), which cancels this very poll once nothing is in
            // flight; the loop ends here then.
            if (!self || cancellation.isCancelled())
                co_return;
        }
    } catch (...) {
        // A cancelled wait or read may arrive as an exception; it is a normal end and shows no
        // problem.
        if (!self || cancellation.isCancelled())
            co_return;
        // A failed read ends the re-reading until the transfers in flight change or the
        // screen is shown again; `m_polling` stays set so that nothing restarts it sooner.
        m_problem = errorText(std::current_exception());
        Q_EMIT changed();
    }
}

QCoro::Task<void> TransfersView::change(TransferAction action, bool start)
{
    const QPointer<TransfersView> self(this);
    const Change request = action.change(chatId());
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
    if (!self)
        co_return;
    // The form is emptied as soon as the server has accepted the request, before the list is read,
    // so a failure of that read does not leave a form that was already sent.
    if (start) {
        m_file.clear();
        m_preview.reset();
        m_key = TextRules::newUuid();
        Q_EMIT changed();
    }
    co_await history(false);
}

QCoro::Task<void> TransfersView::previewOf(QString path)
{
    const QPointer<TransfersView> self(this);
    const Change read = WorkspaceFiles::content(chatId(), path);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Record answer = co_await read.send(*api);
    // The person chose another file meanwhile.
    if (!self || m_file != path)
        co_return;
    m_preview = previewText(answer);
    Q_EMIT changed();
}

QCoro::Task<void> TransfersView::uploadFrom(QString localPath)
{
    const QPointer<TransfersView> self(this);
    // The file is read completely before anything is sent, so an unreadable or oversized one fails
    // without an upload.
    DraftFile draft = co_await FileImport::importOriginal(localPath);
    if (!self)
        co_return;
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const QString chat = chatId();
    // Held in a local so that the upload and the listing after it use the same folder.
    const QString folder = m_directory;
    co_await workspaceUpload(*api, std::move(draft), chat, folder);
    if (!self)
        co_return;
    co_await listing(folder);
}

QCoro::Task<void> TransfersView::download(Record transfer)
{
    const QPointer<TransfersView> self(this);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const QString chat = chatId();
    const QByteArray bytes = co_await exportTransfer(*api, transfer, chat);
    if (!self)
        co_return;
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Compared as text: the server writes the digest in lower case, as computed here.
    if (digest != transfer.text(QLatin1String("sha256")))
        throw checksumMismatch();
    m_exportName = exportNameFor(transfer);
    // The bytes wait here until finishExport() is given a path; the name is set first, so both are
    // ready when changed() is emitted.
    m_export.emplace(bytes);
    Q_EMIT changed();
}
