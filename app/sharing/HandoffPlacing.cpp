/*
 * Places one drop: it finds or creates the chat, loads the files, updates the box and queues text
 * and files as a draft. A new chat's id is recorded before any file is loaded, so a pass that
 * breaks off later resumes with the same chat. The object may vanish during each await, so that is
 * tested before members are used again. Failures leave as exceptions, which placeOrAsk() sorts
 * into questions and reports.
 */
#include "app/sharing/HandoffRoutes.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Drafts.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"

#include <QJsonObject>
#include <QMimeDatabase>
#include <algorithm>

namespace {

struct Loadable
{
    QString name;
    QString path;
};

// Judged by the name's extension alone, as the share program names files.
bool isImage(const Loadable& file)
{
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(file.path);
    // A name with no known type counts as no image: "photo.png" gives true, "notes.txt" false.
    return !types.isEmpty() && types.first().name().startsWith(QLatin1String("image/"));
}

QJsonObject newChatBody(const Record& account, bool images, const std::optional<QString>& project)
{
    QJsonObject body{
        {QStringLiteral("mode"),
         images ? account.text(QStringLiteral("defaultMode"), QStringLiteral("chat"))
                : QStringLiteral("agent")},
        {QStringLiteral("harness"),
         account.text(QStringLiteral("defaultHarness"), QStringLiteral("pi"))},
    };
    if (project)
        body.insert(QStringLiteral("projectId"), *project);
    return body;
}

QString noChat()
{
    return QStringLiteral("Could not start a chat for the shared item.");
}

// Throws the storage sentence when the drop's description cannot be written.
void write(const ShareBox& box, const SharedDrop& drop)
{
    try {
        box.finish(drop);
    } catch (...) {
        throw VudiError(Handoff::storageFull(), 0);
    }
}

} // namespace

QCoro::Task<void> HandoffRoutes::place(SharedDrop drop, SignIn owner)
{
    const QPointer<HandoffRoutes> alive = this;
    if (!m_handoff.box())
        throw VudiError(Handoff::storageFull(), 0);
    const ShareBox box = *m_handoff.box();

    // A chat made earlier whose id could not be written back goes to disk first.
    if (m_handoff.unsaved().contains(drop.id)) {
        const SharedDrop pending = m_handoff.unsaved().value(drop.id);
        write(box, pending);
        // Removed only after write() succeeded; if it throws, the entry stays for the next pass.
        // The stored copy carries the chat id, so the code below fetches that chat instead of
        // creating one.
        m_handoff.unsaved().remove(drop.id);
        drop = pending;
    }

    QList<Loadable> files;
    for (const QString& name : std::as_const(drop.files))
        if (const std::optional<QUrl> url = box.url(name, drop))
            files.append(Loadable{name, url->toLocalFile()});

    Record chat;
    if (drop.chat) {
        const QString named = *drop.chat;
        chat = co_await fetch(named);
        if (!alive)
            throw Cancelled();
    } else {
        // True for an empty list as well, so a drop of text alone gets the account's default mode.
        // One PDF among pictures makes it false and the mode "agent".
        const bool images = std::all_of(files.cbegin(), files.cend(), isImage);
        const Record account = m_request.account();
        const QJsonObject body = newChatBody(account, images, drop.project);
        const Change change = ChatRequest::create(body);
        const Record answer = co_await change.send(m_request.api);
        chat = answer.object(QLatin1String("chat"));
        if (chat.id().isEmpty())
            throw VudiError(noChat(), 0);
        if (!alive || !ownerIs(owner))
            throw Cancelled();
        // From here on every pass places into this chat; no second one is made for the drop.
        drop.chat = chat.id();
        drop.project.reset();
        try {
            box.finish(drop);
        } catch (...) {
            // The chat exists but the box does not know it. Keeping the drop in memory lets the
            // next pass write the id first rather than create another chat.
            m_handoff.unsaved().insert(drop.id, drop);
            throw VudiError(Handoff::storageFull(), 0);
        }
    }

    const bool textOnly = chat.text(QLatin1String("mode")) != QLatin1String("agent");
    QList<DraftFile> loaded;
    QStringList failed;
    QString keptMessage;
    for (const Loadable& file : std::as_const(files)) {
        try {
            const QString path = file.path;
            DraftFile draft = co_await m_loader(path, textOnly);
            loaded.append(std::move(draft));
        } catch (...) {
            // One bad file does not stop the others: if the second of three fails, two are loaded
            // and one name is kept. With several failures the last message wins.
            failed.append(file.name);
            keptMessage = errorText(std::current_exception());
        }
        if (!alive)
            throw Cancelled();
    }
    if (!files.isEmpty()) {
        const QString id = chat.id();
        // Reads the chat again after the loads, so that the draft is queued on its current record.
        chat = co_await fetch(id);
    }

    if (!alive || !ownerIs(owner))
        throw Cancelled();
    // The box is updated before the draft is queued. If write() throws, nothing has been queued
    // yet, and a later pass can start over without doubling the text.
    if (!failed.isEmpty()) {
        // Only the failed files stay, without the text the chat already got.
        SharedDrop kept = drop;
        kept.text.clear();
        kept.files = failed;
        write(box, kept);
    } else {
        m_handoff.finished(drop);
    }
    registerChat(chat);
    // With no text and no loaded file there is nothing to queue, and the window stays where it is.
    if (!loaded.isEmpty() || !drop.text.isEmpty()) {
        m_request.drafts.queue(chat, drop.text, loaded, false);
        go(Destination{owner, chat.id()});
    }
    // Thrown last, when the loaded files are already queued. keptMessage() turns it into the text
    // of the question.
    if (!failed.isEmpty())
        throw Kept(keptMessage);
}
