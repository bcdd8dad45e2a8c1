#pragma once

#include "app/settings/SettingsScreens.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QWidget>

using namespace Qt::StringLiterals;

// The settings pages over the fake server, with a workspace of their own: its account, its
// lists and its error line, and a device in a fixed time zone.
class SettingsFixture : public WorkspaceFixture
{
protected:
    SettingsFixture()
    {
        workspace->setOnExpiry([this] { ++expiries; });
        // The lists a refresh reloads, so that a refresh reports nothing.
        const QJsonObject empty;
        for (const char* path : {"/api/chats", "/api/projects", "/api/models", "/api/voda/status",
                                 "/api/voda/devices", "/api/voda/workspaces", "/api/voda/models"})
            vudi.on("GET", QString::fromLatin1(path), FakeReply::json(200, empty));
    }

    SettingsRequest context()
    {
        SettingsRequest request = settingsRequest(*workspace);
        request.timeZone = [] {
            return u"Europe/Berlin"_s;
        };
        return request;
    }

    void setAccount(const QJsonObject& fields)
    {
        QJsonObject account = fields;
        account.insert(u"id"_s, u"u1"_s);
        workspace->setAccount(Record(account));
    }

    // The answer to PATCH /api/auth/me: the account with the body's keys, or `user` as given.
    void answerSaves(std::optional<QJsonObject> user = std::nullopt)
    {
        vudi.on("PATCH", u"/api/auth/me", [this, user](const FakeRequest& request) {
            QJsonObject saved = user.value_or(workspace->account().fields());
            const QJsonObject body = request.json();
            if (!user)
                for (auto it = body.begin(); it != body.end(); ++it)
                    saved.insert(it.key(), it.value());
            return FakeReply::json(200, QJsonObject{{u"user"_s, saved}});
        });
    }

    // Lets queued work and detached tasks run.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    QList<QJsonObject> bodies(QAnyStringView path, const QByteArray& method) const
    {
        QList<QJsonObject> found;
        for (const FakeRequest& request : vudi.requestsTo(path))
            if (request.method == method)
                found.append(request.json());
        return found;
    }

    int expiries = 0;
};
