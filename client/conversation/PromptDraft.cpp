/*
 * Carries one chat's message from typing to its delivery result. Edits pass through
 * changeContent(), which renews the key; body() builds the prompt, posting() pins its behavior,
 * and lost(), reused() or refused() record a send that did not succeed. The fields attempt and
 * unresolved steer the rest: while either is set, add() diverts new content to the held fields,
 * which later fold back into the draft or become the next one.
 */
#include "client/conversation/PromptDraft.h"

#include "client/api/Record.h"
#include "client/api/VudiError.h"
#include "client/conversation/Controller.h"
#include "client/api/JsonInteger.h"
#include "client/text/TextRules.h"

#include <QJsonArray>

namespace {

// Parts of length zero drop out; the rest are separated by one blank line. Blank-only parts
// are text the person typed, so they stay.
QString join(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QStringLiteral("\n\n") + second;
}

bool isDeviceSession(const Record& chat)
{
    return chat.execution().text(QStringLiteral("kind")) == QLatin1String("device");
}

} // namespace

PromptDraft::PromptDraft() : key(TextRules::newUuid())
{}

PromptDraft PromptDraft::restoring(const SavedDraft& saved)
{
    PromptDraft draft;
    draft.key = saved.key;
    draft.text = saved.text;
    draft.revision = saved.revision;
    draft.followUp = saved.followUp;
    draft.attempt = saved.attempt;
    draft.heldText = saved.held.value_or(QString());
    // An attempt stored without an unresolved key was still in flight when saved, so its own key
    // becomes the unconfirmed one and new content keeps waiting.
    if (saved.unresolved)
        draft.unresolved = saved.unresolved;
    else if (saved.attempt)
        draft.unresolved = saved.key;
    draft.conflict = saved.conflict.value_or(false);
    return draft;
}

bool PromptDraft::empty() const
{
    return TextRules::trimmed(text).isEmpty() && files.isEmpty();
}

bool PromptDraft::holding() const
{
    return !heldText.isEmpty() || !heldFiles.isEmpty();
}

bool PromptDraft::holds(bool pending) const
{
    // These test whether the optionals are set, so an attempt of "" also counts as posted.
    return pending || attempt || unresolved;
}

const QList<DraftFile>& PromptDraft::receiving(bool pending) const
{
    return holds(pending) ? heldFiles : files;
}

void PromptDraft::changeContent(std::optional<qint64> atRevision,
                                const std::function<void(PromptDraft&)>& change)
{
    // Emptiness is tested before the change, so the first content fixes the revision and later
    // edits keep it. control() can then notice that the controller changed while the person was
    // typing.
    if (empty())
        revision = atRevision;
    key = TextRules::newUuid();
    change(*this);
    conflict = false;
    attempt.reset();
    // Clearing the draft gives up on the unconfirmed message. An edit that leaves content keeps
    // the old unresolved key, which then differs from the new key.
    if (empty())
        unresolved.reset();
    // Runs after the key was renewed, so held content folded in here goes out under the new key.
    release();
}

void PromptDraft::updateText(const QString& newText, std::optional<qint64> atRevision)
{
    // Setting the same text again must not renew the key, or a resend would count as a different
    // message.
    if (newText == text)
        return;
    changeContent(atRevision, [&](PromptDraft& draft) { draft.text = newText; });
}

void PromptDraft::edit(std::optional<qint64> atRevision,
                       const std::function<void(PromptDraft&)>& change)
{
    changeContent(atRevision, change);
}

void PromptDraft::review(std::optional<qint64> atRevision)
{
    revision = atRevision;
}

void PromptDraft::add(const QString& newText, const QList<DraftFile>& newFiles, bool replace,
                      bool pending, std::optional<qint64> atRevision)
{
    // The replace flag is ignored while waiting: held text is only ever extended, so earlier
    // waiting content survives.
    if (holds(pending)) {
        heldText = join(heldText, newText);
        heldFiles.append(newFiles);
        return;
    }
    changeContent(atRevision, [&](PromptDraft& draft) {
        draft.text = replace ? newText : join(draft.text, newText);
        draft.files.append(newFiles);
    });
}

void PromptDraft::release()
{
    if (attempt || unresolved || !holding())
        return;
    foldHeld();
}

void PromptDraft::foldHeld()
{
    text = join(text, heldText);
    files.append(heldFiles);
    heldText.clear();
    heldFiles.clear();
}

void PromptDraft::posting(const QJsonObject& body)
{
    const QJsonValue behavior = body.value(QStringLiteral("behavior"));
    // A body without a behavior still sets attempt, to an empty string, which marks the draft as
    // posted.
    attempt = behavior.isString() ? behavior.toString() : QString();
}

void PromptDraft::lost()
{
    if (attempt)
        unresolved = key;
}

void PromptDraft::reused()
{
    // The mark is set even without a recorded attempt; the next content change clears the conflict
    // flag.
    unresolved = key;
    conflict = true;
}

void PromptDraft::refused()
{
    // An earlier try under this key may have arrived, so a refusal now does not settle it and the
    // draft stays as it is.
    if (unresolved == key)
        return;
    attempt.reset();
    // When another key is still unconfirmed, the held content goes on waiting for it.
    if (!unresolved)
        foldHeld();
}

std::optional<PromptDraft> PromptDraft::next(std::optional<qint64> atRevision) const
{
    if (!holding())
        return std::nullopt;
    PromptDraft following;
    // The new draft is empty and has its own key, so the held content lands in its text and files
    // and takes the given revision.
    following.add(heldText, heldFiles, false, false, atRevision);
    return following;
}

void PromptDraft::limit(const QList<DraftFile>& files)
{
    qsizetype images = 0;
    qsizetype others = 0;
    qint64 imageBytes = 0;
    for (const DraftFile& file : files) {
        if (file.image()) {
            ++images;
            imageBytes += file.data().size();
        } else {
            ++others;
        }
    }
    // The limits are inclusive: eight photos of exactly 22 MiB together pass and a ninth throws.
    // Bytes are summed for photos only, before base64 encoding.
    if (images > maximumImages || others > maximumOtherFiles || imageBytes > maximumImageBytes)
        throw VudiError(QStringLiteral("Send fewer attachments in this message."));
}

QJsonObject PromptDraft::control(const Record& chat, const Controller& controller,
                                 const std::optional<Record>& device) const
{
    const Record execution = chat.execution();
    if (!isDeviceSession(chat))
        return {};

    // The device must be present before it is dereferenced, so that test has to stay ahead of the
    // id and online checks.
    const bool drivable = controller.supports(device) && device &&
                          device->id() == execution.text(QStringLiteral("deviceId")) &&
                          device->flag(QStringLiteral("online")) &&
                          execution.text(QStringLiteral("archivedAt")).isEmpty();
    if (!drivable)
        throw VudiError(QStringLiteral("This Voda session is read-only."));

    const auto current =
        jsonInteger(execution.fields().value(QStringLiteral("controllerRevision")));
    // A draft begun at revision 4 is refused once the session reports 5, until review() stores the
    // new number. A missing revision on either side is refused too.
    if (!revision || !current || *current != *revision)
        throw VudiError(QStringLiteral(
            "Session control changed. Review the current controller before sending."));

    const Record holder = execution.object(QStringLiteral("controller"));
    // A session with no controller id passes; one held by someone else does not.
    if (!holder.id().isEmpty() && !controller.owns(holder))
        throw VudiError(QStringLiteral("Take control before sending."));

    return {{QStringLiteral("client"), controller.fields()},
            {QStringLiteral("expectedControllerRevision"), *revision}};
}

QJsonObject PromptDraft::body(const Record& chat, const Controller& controller,
                              const std::optional<Record>& device, bool running) const
{
    if (empty())
        throw VudiError(QStringLiteral("Type a message or add a photo."));

    QJsonObject body{{QStringLiteral("text"), text}, {QStringLiteral("clientId"), key}};
    // The pinned behavior wins over the current state: a message first posted as "steer" is resent
    // as "steer" even if nothing is running now, and "" leaves the key out.
    if (attempt) {
        if (!attempt->isEmpty())
            body.insert(QStringLiteral("behavior"), *attempt);
    } else if (running) {
        body.insert(QStringLiteral("behavior"),
                    followUp ? QStringLiteral("followUp") : QStringLiteral("steer"));
    }

    const QJsonObject controlPart = control(chat, controller, device);
    for (auto it = controlPart.begin(); it != controlPart.end(); ++it)
        body.insert(it.key(), it.value());

    // Checked before the loop so that an oversized set of photos is not encoded first.
    limit(files);

    QJsonArray images;
    QStringList uploaded;
    bool needsUpload = false;
    qsizetype others = 0;
    for (const DraftFile& file : files) {
        if (file.image()) {
            images.append(
                QJsonObject{{QStringLiteral("data"), QString::fromLatin1(file.data().toBase64())},
                            {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")}});
        } else {
            ++others;
            if (file.uploadedName())
                uploaded.append(*file.uploadedName());
            else
                needsUpload = true;
        }
    }
    if (!images.isEmpty())
        body.insert(QStringLiteral("images"), images);
    // A photo-only message is complete here, which lets device sessions send images and still
    // refuses them other files below.
    if (others == 0)
        return body;
    if (isDeviceSession(chat))
        throw VudiError(QStringLiteral("Voda messages only support images."));
    // One file without a server name stops the whole message, so it is not sent with an attachment
    // silently missing.
    if (needsUpload)
        throw VudiError(QStringLiteral("Some files still need uploading."));
    body.insert(QStringLiteral("attachments"), QJsonArray::fromStringList(uploaded));
    return body;
}
