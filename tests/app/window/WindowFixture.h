#pragma once

#include "app/window/ClientView.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

inline Record record(QJsonObject fields)
{
    return Record(std::move(fields));
}

// A main window's behaviour over a workspace of the fake server: the account root's pending
// link is `incoming`, its sign-out counts `logouts`, and `path` reports the network.
class WindowFixture : public WorkspaceFixture
{
protected:
    WindowFixture()
    {
        auto network = std::make_unique<FakeNetworkPath>();
        path = network.get();
        view = std::make_unique<ClientView>(
            *workspace, [this] { return std::exchange(incoming, std::nullopt); },
            [this] { ++logouts; }, std::move(network),
            [this](const QString& id) { opened.append(id); });
        vudi.on("GET", u"/api/chats",
                FakeReply::json(200, QJsonObject{{u"chats"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/projects",
                FakeReply::json(200, QJsonObject{{u"projects"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/models",
                FakeReply::json(200, QJsonObject{{u"models"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/voda/status",
                FakeReply::json(200, QJsonObject{{u"enabled"_s, false}}));
    }

    ~WindowFixture() override { view.reset(); }

    // Lets queued work and detached tasks run.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    int reloads() const { return int(vudi.requestsTo(u"/api/chats").size()); }

    std::optional<QUrl> incoming;
    int logouts = 0;
    QStringList opened;
    FakeNetworkPath* path = nullptr;
    std::unique_ptr<ClientView> view;
};
