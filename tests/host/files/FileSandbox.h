/*
 * Gives a test a private folder tree and a session working in it. A test writes files through the
 * base class, then get() builds a new session and the parameters and hands both to Files::answer.
 * A HostError thrown there passes through get(), and refusalOf() turns it into a value that can be
 * compared.
 */
#pragma once

#include "host/HostError.h"
#include "host/files/FileSession.h"
#include "host/files/Files.h"
#include "host/files/Folders.h"
#include "tests/host/files/GitSandbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

// A sandbox with a session working in one of its folders, and the calls a test makes of it.
class FileSandbox : public GitSandbox
{
public:
    // The base is constructed before m_cwd, so folder() already has a root to create the directory
    // in.
    explicit FileSandbox(const QString& work = QStringLiteral("work")) : m_cwd(folder(work)) {}

    const QString& cwd() const { return m_cwd; }

    FileSession session(std::optional<QString> startTree = std::nullopt) const
    {
        FileSession session;
        session.chatId = QStringLiteral("chat-1");
        session.cwd = m_cwd;
        // Read anew on each call, so a work folder replaced between two calls gives the second
        // session the new folder's identity.
        session.cwdId = Folders::identity(m_cwd);
        session.startTree = std::move(startTree);
        session.startedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        return session;
    }

    FileAnswer get(const QJsonValue& path = QJsonValue()) const
    {
        return Files::answer(QStringLiteral("files/get"), session(), params(path));
    }

    static QJsonObject params(const QJsonValue& path)
    {
        // Null leaves the key out altogether, so get() without an argument sends an empty object.
        return path.isUndefined() || path.isNull() ? QJsonObject()
                                                   : QJsonObject{{QStringLiteral("path"), path}};
    }

    static QJsonObject json(const QByteArray& payload)
    {
        return QJsonDocument::fromJson(payload).object();
    }

    static HostError refusalOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const HostError& error) {
            return error;
        }
        // Returned when the action threw no HostError, so comparing with an expected refusal fails
        // instead of passing silently.
        return HostError(QStringLiteral("none"), QStringLiteral("nothing was thrown"));
    }

private:
    QString m_cwd;
};
