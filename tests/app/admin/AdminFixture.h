#pragma once

#include "app/admin/AdminAccount.h"
#include "app/admin/AdminRequest.h"
#include "app/admin/AdminScreens.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

using namespace Qt::StringLiterals;

// The administration screens over the fake server and a real workspace whose account is an
// administrator's.
class AdminFixture : public WorkspaceFixture
{
protected:
    AdminFixture()
    {
        workspace = makeWorkspace(Record(QJsonObject{{u"id"_s, meId}, {u"isAdmin"_s, true}}));
        request = adminRequest(*workspace);
        // The web panel is not what these tests look at.
        request.openOnWeb = {};
    }

    bool isAdmin() const { return workspace->account().flag(u"isAdmin"_s); }

    // The requests other than GETs, as "METHOD path", from the `from`th request received on.
    QStringList writes(qsizetype from = 0) const
    {
        QStringList shown;
        for (const FakeRequest& sent : vudi.requests().mid(from))
            if (sent.method != "GET")
                shown.append(QString::fromLatin1(sent.method) + u' ' + sent.path);
        return shown;
    }

    int reads(const QString& path, qsizetype from = 0) const
    {
        int count = 0;
        for (const FakeRequest& sent : vudi.requests().mid(from))
            if (sent.method == "GET" && sent.path == path)
                ++count;
        return count;
    }

    qsizetype received() const { return vudi.requests().size(); }

    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    static FakeReply refused() { return FakeReply::error(403, u"Administrators only."_s, {}); }

    inline static const QString meId = u"8d0f3c52-6a1e-4b7d-9f2a-3c4d5e6f7a8b"_s;
    AdminRequest request;
};

// A read answer that carries its settings object.
inline QJsonObject settingsAnswer(const QJsonObject& settings, const QJsonObject& more = {})
{
    QJsonObject answer = more;
    answer.insert(u"settings"_s, settings);
    return answer;
}

// Ids the request actions accept.
inline const QString personId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString otherPersonId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
