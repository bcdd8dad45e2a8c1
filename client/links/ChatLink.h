#pragma once

#include <QList>
#include <QMap>
#include <QString>

class Origin;
class Record;

// A link that opens an existing chat, or a draft link that starts a new chat with a first
// prompt and, optionally, a model and a reasoning effort. Links come in the application's own
// scheme "velquarin-code" or as https links, and only ever from the signed-in server.
class ChatLink
{
public:
    // Throws VudiError "Use a chat or draft link from your signed-in server." for anything
    // else, whatever is wrong with it.
    ChatLink(const QString& text, const Origin& origin);

    static ChatLink existing(QString id);
    static ChatLink draft(QString text, QString model = {}, QString effort = {});

    bool isDraft() const { return m_draft; }
    // The lower-case chat id, or "draft" for every draft link.
    QString id() const;
    // The draft's first prompt, model and effort; empty for an existing chat.
    const QString& text() const { return m_text; }
    const QString& model() const { return m_model; }
    const QString& effort() const { return m_effort; }

    // The new chat's "model", and its "thinking" effort, as far as the server's chat models
    // offer them; a model the server does not list drops both.
    QMap<QString, QString> options(const QList<Record>& models) const;

    friend bool operator==(const ChatLink&, const ChatLink&) = default;

private:
    ChatLink() = default;

    bool m_draft = false;
    QString m_id;
    QString m_text;
    QString m_model;
    QString m_effort;
};
