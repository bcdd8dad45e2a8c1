#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>

// The requests of one chat's file transfers screen: hand a file of this chat's workspace to
// another chat, approve a transfer by the digest of its content, or cancel one.
class TransferAction
{
public:
    // `to` may be empty (the server picks the destination); `name` is the destination path.
    static TransferAction start(QString path, QString to, QString name, QString key);
    static TransferAction approve(Record transfer);
    static TransferAction cancel(Record transfer);

    // `chatId` is the chat whose transfers screen is open.
    Change change(const QString& chatId) const;

    friend bool operator==(const TransferAction&, const TransferAction&) = default;

private:
    enum class Kind
    {
        Start,
        Approve,
        Cancel
    };

    explicit TransferAction(Kind kind) : m_kind(kind) {}

    // A relative path inside a workspace: no empty, "." or ".." piece and no backslash.
    static bool valid(const QString& path);

    Change startChange(const QString& chatId) const;
    Change transferChange(const QString& chatId) const;

    Kind m_kind;
    QString m_path;
    QString m_to;
    QString m_name;
    QString m_key;
    Record m_transfer;
};
