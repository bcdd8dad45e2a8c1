/*
 * Turns the start, approval or cancelling of a file transfer into one POST. change() checks the
 * open chat's id first; a start then builds its body from the stored path, key and optional
 * destination, while approving and cancelling work from the stored transfer record and share its
 * id and chat checks.
 */
#include "client/actions/TransferAction.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QStringList>
#include <algorithm>

using ActionKit::require;

TransferAction TransferAction::start(QString path, QString to, QString name, QString key)
{
    TransferAction action(Kind::Start);
    action.m_path = std::move(path);
    action.m_to = std::move(to);
    action.m_name = std::move(name);
    action.m_key = std::move(key);
    return action;
}

TransferAction TransferAction::approve(Record transfer)
{
    TransferAction action(Kind::Approve);
    action.m_transfer = std::move(transfer);
    return action;
}

TransferAction TransferAction::cancel(Record transfer)
{
    TransferAction action(Kind::Cancel);
    action.m_transfer = std::move(transfer);
    return action;
}

bool TransferAction::valid(const QString& path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')))
        return false;
    // The split keeps empty pieces, so "/a", "a/" and "a//b" are all refused, while "docs/a.txt"
    // passes.
    const QStringList pieces = path.split(QLatin1Char('/'));
    return std::none_of(pieces.begin(), pieces.end(), [](const QString& piece) {
        return piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..");
    });
}

Change TransferAction::change(const QString& chatId) const
{
    require(TextRules::isUuid(chatId), QStringLiteral("Select a conversation."));
    return m_kind == Kind::Start ? startChange(chatId) : transferChange(chatId);
}

Change TransferAction::startChange(const QString& chatId) const
{
    require(valid(m_path) && !m_key.isEmpty(),
            QStringLiteral("Choose a file inside the workspace."));
    QJsonObject body{{QStringLiteral("sourceChatId"), chatId},
                     {QStringLiteral("sourcePath"), m_path},
                     {QStringLiteral("requestKey"), m_key}};
    // Without a destination chat, m_name is neither checked nor sent.
    if (!m_to.isEmpty()) {
        require(m_to != chatId && TextRules::isUuid(m_to) && valid(m_name),
                QStringLiteral("Select a different session and a relative destination path."));
        body.insert(QStringLiteral("destinationChatId"), m_to);
        body.insert(QStringLiteral("destinationPath"), m_name);
    }
    return Change::post(QStringLiteral("/api/file-transfers"), body);
}

Change TransferAction::transferChange(const QString& chatId) const
{
    const QString elsewhere = QStringLiteral("This transfer belongs to another conversation.");
    const QString id = ActionKit::uuidSegment(m_transfer.id(), elsewhere);
    // Either end of the transfer will do: the open chat may be its source or its destination.
    require(chatId == m_transfer.text(QStringLiteral("sourceChatId")) ||
                chatId == m_transfer.text(QStringLiteral("destinationChatId")),
            elsewhere);
    const QString base = QStringLiteral("/api/file-transfers/") + id;

    // Cancelling returns before the state and digest checks, which apply to approval alone.
    if (m_kind == Kind::Cancel)
        return Change::post(base + QStringLiteral("/cancel"));

    const QString stale = QStringLiteral("Refresh the file details before approving.");
    const QString digest = m_transfer.text(QStringLiteral("sha256"));
    require(m_transfer.text(QStringLiteral("state")) == QLatin1String("awaiting_approval"), stale);
    // The digest must have the right form because it is sent back as the approval, naming the
    // content this record described.
    require(ActionKit::isHexDigest(digest), stale);
    return Change::post(base + QStringLiteral("/approve"),
                        QJsonObject{{QStringLiteral("sha256"), digest}});
}
