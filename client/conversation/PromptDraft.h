#pragma once

#include "client/conversation/DraftFile.h"
#include "client/conversation/SavedDraft.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Record;
struct Controller;

// The composer state of one chat. Every change of content renews `key`, so a body resent under
// an unchanged key is the same message; content that arrives while a message is in flight or
// unconfirmed waits in the held fields and never joins that message.
class PromptDraft
{
public:
    PromptDraft();
    // A draft read back from the drafts snapshot; one saved after posting returns unconfirmed.
    static PromptDraft restoring(const SavedDraft& saved);

    // The message key, sent as "clientId" and used as the outbox's key.
    QString key;
    // Sent exactly as stored, never trimmed.
    QString text;
    QList<DraftFile> files;
    // The Voda session's controller revision when the draft got its first content.
    std::optional<qint64> revision;
    bool followUp = false;
    // The "behavior" of the posted body ("" when it had none), pinning it for resends.
    std::optional<QString> attempt;
    QString heldText;
    QList<DraftFile> heldFiles;
    // The key of a posted message whose delivery is not confirmed.
    std::optional<QString> unresolved;
    bool conflict = false;

    bool empty() const;
    bool holding() const;
    // Whether new content must wait: a send is in progress (`pending`) or a message is posted
    // or unconfirmed.
    bool holds(bool pending) const;
    // The list a new attachment joins, to be checked with limit() before queueing.
    const QList<DraftFile>& receiving(bool pending) const;

    void updateText(const QString& newText, std::optional<qint64> atRevision);
    void edit(std::optional<qint64> atRevision, const std::function<void(PromptDraft&)>& change);
    void review(std::optional<qint64> atRevision);
    void add(const QString& newText, const QList<DraftFile>& newFiles, bool replace, bool pending,
             std::optional<qint64> atRevision);
    void release();
    void posting(const QJsonObject& body);
    void lost();
    void reused();
    void refused();
    // The draft that follows a delivered message: the held content, or nothing.
    std::optional<PromptDraft> next(std::optional<qint64> atRevision) const;

    // Throws VudiError when the attachments exceed what one message may carry.
    static void limit(const QList<DraftFile>& files);
    // The session-control part of a body; empty for chats that are not Voda sessions on a
    // computer. Throws VudiError when this client may not send to the session now.
    QJsonObject control(const Record& chat, const Controller& controller,
                        const std::optional<Record>& device) const;
    // The complete prompt body. Throws VudiError and leaves the draft untouched.
    QJsonObject body(const Record& chat, const Controller& controller,
                     const std::optional<Record>& device, bool running) const;

    static constexpr qsizetype maximumImages = 8;
    static constexpr qsizetype maximumOtherFiles = 10;
    static constexpr qint64 maximumImageBytes = 22 * 1'048'576;

private:
    void changeContent(std::optional<qint64> atRevision,
                       const std::function<void(PromptDraft&)>& change);
    void foldHeld();
};
