#pragma once

#include "client/conversation/DraftFile.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class ConversationView;

// The composer of the open chat without its drawing. Keeps nothing of its own: text, files and
// delivery bookkeeping are the chat's draft in the workspace, so every answer is read from there
// and every control calls a workspace operation.
class Composer
{
    Q_DECLARE_TR_FUNCTIONS(Composer)

public:
    // The line under the input row, the first that applies.
    enum class Status
    {
        None,
        Sending,
        Conflict,
        NotConfirmed
    };

    explicit Composer(ConversationView& screen) : m_screen(screen) {}

    // The whole composer is disabled while the chat's prompt is being posted.
    bool disabled() const;
    bool showsStaleControl() const;
    bool showsDelivery() const;
    bool followUp() const;
    QList<DraftFile> files() const;
    QString text() const;
    // The identity of the text field: an accepted send moves it on, so a late edit of the old
    // field cannot bring the sent text back.
    qint64 epoch() const;
    bool sendEnabled() const;
    Status status() const;
    QString statusText() const;
    // "Added after this message is delivered: …" while content waits behind a message.
    std::optional<QString> heldLine() const;

    void type(const QString& text, qint64 editorEpoch);
    void setFollowUp(bool followUp);
    void remove(const QUuid& file);
    // Adopts the session's current controller revision for the stored draft, nothing else.
    void keepDraft();
    void send();
    // A conflicting message becomes a new one (a new key) and goes out.
    void sendAsNew();
    void showPhoto(const DraftFile& file);

private:
    ConversationView& m_screen;
};
