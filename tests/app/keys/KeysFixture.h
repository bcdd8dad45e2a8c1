#pragma once

#include "app/keys/KeysRequest.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The keys pages over the fake server: the account and projects they read, and what they copied.
class KeysFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~KeysFixture() override { api->close(); }

    KeysFixture()
    {
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api =
            std::make_shared<VudiAPI>(Origin(vudi.originText()), u"cookie"_s, configuration, clock);
    }

    KeysRequest context()
    {
        return KeysRequest{api, [this] { return account; }, [this] { return projects; },
                           [this](const QString& text) {
                               copied.append(text);
                           }};
    }

    // Lets queued work and detached tasks run.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    QList<FakeRequest> sent(QAnyStringView path) const { return vudi.requestsTo(path); }

    // The requests other than GETs, as "METHOD path".
    QStringList writes() const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests())
            if (request.method != "GET")
                shown.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return shown;
    }

    FakeVudi vudi;
    ManualClock clock;
    std::shared_ptr<VudiAPI> api;
    Record account{QJsonObject{{u"id"_s, u"u1"_s}}};
    QList<Record> projects;
    QStringList copied;
};

// Ids the request actions accept.
inline const QString keyId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString otherKeyId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString connectionId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
inline const QString otherConnectionId = u"1d2c3b4a-5f6e-4a7b-9c8d-0e1f2a3b4c5d"_s;
