/*
 * Sends a chat's draft to the server as a prompt. `send()` decides whether an attempt may start
 * and marks the chat as sending; `deliver()` then has `uploadFiles()` upload what needs it, fixes
 * the body in the outbox and posts it. The draft's key identifies the content being sent, so it is
 * compared again after the uploads. Members may only be touched after a `co_await` once the
 * `QPointer` shows that the delivery still exists.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"

#include "client/actions/ChatRequest.h"
#include "client/api/Uploads.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"

#include <QPointer>

namespace {

QString photoRefusal()
{
    return QStringLiteral("Select a model that supports photos before sending.");
}

QString photosOnlyRefusal()
{
    return QStringLiteral("A Voda session takes photos only.");
}

QString changedRefusal()
{
    return QStringLiteral("This conversation changed. Review it before sending.");
}

// A model refuses photos only when it says so with a JSON false; anything else lets them pass.
bool refusesPhotos(const QList<Record>& models, const Record& chat)
{
    const QString model = chat.text(QStringLiteral("model"));
    for (const Record& listed : models) {
        if (listed.id() != model)
            continue;
        const QJsonValue vision = listed.fields().value(QStringLiteral("vision"));
        // The first entry with the chat's model id decides. A `vision` that is missing, null or a
        // string is not a JSON false, so photos pass.
        return vision.isBool() && !vision.toBool();
    }
    return false;
}

bool isAccepted(const Record& answer)
{
    // Only the JSON value true counts: an answer without "ok", or with 1 or "true", is treated as
    // uncertain delivery by `deliver()`.
    return answer.fields().value(QStringLiteral("ok")) == QJsonValue(true);
}

VudiError uncertain()
{
    return VudiError(QStringLiteral("Delivery is uncertain. Retry the unchanged draft."));
}

} // namespace

QCoro::Task<void> Delivery::send(Record chat, std::optional<QString> expecting)
{
    const QString id = chat.id();
    const auto draft = m_drafts.entries().constFind(id);
    if (draft == m_drafts.entries().constEnd() || draft->empty() || m_sending.contains(id) ||
        draft->conflict)
        co_return;
    // Copied, because `draft` points into the stored entries, which may change while the attempt
    // is suspended.
    const QString key = draft->key;
    // A caller that names a key wants that exact content sent; if the draft has moved on to
    // another key, nothing happens.
    if (expecting && *expecting != key)
        co_return;
    if (!m_chatList.canControl(chat)) {
        // Only a body that may already have reached the server waits for control to return.
        if (m_outbox.pending().value(id) == key && m_waiting.value(id) != key) {
            QMap<QString, QString> waiting = m_waiting;
            waiting.insert(id, key);
            setWaiting(std::move(waiting));
        }
        co_return;
    }

    m_drafts.flush();
    QSet<QString> sending = m_sending;
    sending.insert(id);
    // No `co_await` lies between the `m_sending` check above and this mark, so a second call for
    // the same chat cannot slip in and start a parallel attempt.
    setSending(std::move(sending));

    QPointer<Delivery> self(this);
    std::exception_ptr failure;
    try {
        co_await deliver(chat, key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        reportDelivery(id, failure);
        // Reporting runs code beyond this coroutine, so the delivery is checked again before its
        // members are used.
        if (!self)
            co_return;
    }
    // Reached after success, failure and an early return of `deliver()` alike.
    finishSending(id);
}

QCoro::Task<void> Delivery::deliver(Record chat, QString key)
{
    QPointer<Delivery> self(this);
    const QString id = chat.id();
    // Built here so that an id that cannot be a path segment is refused before any upload.
    ::Change prompt = ChatRequest::prompt(id, {});
    // Read before the first suspension, so the body is built with the run state at the start of
    // the attempt, not the one after the uploads.
    const bool running = m_openChat.timeline().running();

    const PromptDraft draft = m_drafts.entries().value(id);
    const bool hasPhoto = std::any_of(draft.files.cbegin(), draft.files.cend(),
                                      [](const DraftFile& file) { return file.image(); });
    // Checked ahead of the uploads, against the list that matches the chat's kind, so a refused
    // photo costs no transfer of the other files.
    if (hasPhoto &&
        refusesPhotos(chat.isVoda() ? m_chatList.vodaModels() : m_chatList.models(), chat))
        throw VudiError(photoRefusal());

    PromptDraft working = draft;
    const std::optional<QList<DraftFile>> uploaded = co_await uploadFiles(chat, key, working.files);
    if (!self || !uploaded)
        co_return;
    working.files = *uploaded;

    // The uploads may have taken a while, so the chat and the draft are looked up again. A missing
    // chat or a changed key ends the attempt quietly; a chat that changed kind, became managed or
    // lost control raises an error the user sees.
    const std::optional<Record> current = m_chatList.find(id);
    if (!current)
        co_return;
    const auto now = m_drafts.entries().constFind(id);
    if (now == m_drafts.entries().constEnd() || now->key != key)
        co_return;
    if (chat.isVoda() != current->isVoda() || current->managed() ||
        !m_chatList.canControl(*current))
        throw VudiError(changedRefusal());

    const std::optional<Record> computer = m_chatList.device(*current);
    // The builder uses `working`, which carries the uploaded names, and the chat and computer as
    // they are now.
    const QJsonObject held = m_outbox.body(
        id, key, [&] { return working.body(*current, m_controller, computer, running); });
    Q_EMIT changed(Outgoing);
    // Fresh for every attempt; the held body itself never changes.
    const QJsonObject control = working.control(*current, m_controller, computer);
    QJsonObject body = held;
    // `insert()` replaces an existing field, so control wins: a held field of 1 and a control
    // field of 2 post 2, while `held` keeps 1.
    for (auto field = control.begin(); field != control.end(); ++field)
        body.insert(field.key(), field.value());

    if (!m_signedIn())
        co_return;
    if (m_drafts.entries().contains(id)) {
        m_drafts.change(id, [&](PromptDraft& posted) { posted.posting(body); });
        m_drafts.flush();
        // The stored drafts show the attempt before the prompt leaves.
        co_await m_drafts.written();
        if (!self || !m_signedIn())
            co_return;
    }

    prompt.body = body;
    Record answer;
    std::exception_ptr failure;
    try {
        answer = co_await prompt.send(m_api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An answer that arrives without acceptance takes the same path as a failed request. Both go
    // to `failed()` here rather than being thrown to `send()`.
    if (!failure && isAccepted(answer)) {
        accepted(id, key);
        co_return;
    }
    if (!failure)
        failure = std::make_exception_ptr(uncertain());
    failed(id, key, failure);
}

QCoro::Task<std::optional<QList<DraftFile>>> Delivery::uploadFiles(Record chat, QString key,
                                                                   QList<DraftFile> files)
{
    QPointer<Delivery> self(this);
    const QString id = chat.id();
    for (qsizetype at = 0; at < files.size(); ++at) {
        // Images need no upload here, and a name from an earlier attempt is reused. With a photo,
        // an uploaded document and a new document, only the third is sent.
        if (files.at(at).image() || files.at(at).uploadedName())
            continue;
        // Placed after the skip, so a Voda chat holding just images passes without an upload.
        if (chat.isVoda())
            throw VudiError(photosOnlyRefusal());
        if (!m_signedIn())
            co_return std::nullopt;
        const DraftFile file = files.at(at);
        const QString name = co_await upload(m_api, file, id);
        if (!self)
            co_return std::nullopt;
        files[at].setUploadedName(name);
        // Kept in the draft so that a later attempt does not upload the file again, but only
        // while the draft still holds the same content.
        changeSentDraft(id, key, [&](PromptDraft& draft) {
            // The position is checked against the stored draft, whose list is separate from
            // `files`.
            if (at < draft.files.size())
                draft.files[at].setUploadedName(name);
        });
    }
    co_return std::optional<QList<DraftFile>>(files);
}
