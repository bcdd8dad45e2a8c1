/*
 * Checks the requests built for starting a session and for reading its files, changes or diff,
 * without sending any of them. Start cases begin from one minimal set of values and alter a single
 * part, and the expected body is built the same way from a base object and a small JSON addition.
 * Content cases compare the path and the query, or the refusal given for an unusable session id.
 */
#include "client/actions/VodaSessionRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace VodaSessionRequestTestLocal {

using VodaSessionRequest::Contents;

const Refusal noIdentifier{QStringLiteral("This item has no valid identifier.")};

// The smallest complete start. The false flag stands for the "direct" mode, and the last three
// values are the optional parts, left unset.
VodaSessionRequest::Start plain()
{
    return {QStringLiteral("0B7E8A0C-3D0E-4C39-9D5A-2F1A8E6C7B10"),
            QStringLiteral("d1"),
            QStringLiteral("w1"),
            false,
            QJsonObject{{QStringLiteral("kind"), QStringLiteral("macos")},
                        {QStringLiteral("id"), QStringLiteral("C-1")}},
            {},
            std::nullopt,
            {}};
}

auto starting(const std::function<void(VodaSessionRequest::Start&)>& change)
{
    // The change is captured by copy because the caller's function is a temporary. Each run starts
    // from a fresh plain(), so no row can affect another.
    return [change] {
        VodaSessionRequest::Start start = plain();
        change(start);
        return VodaSessionRequest::start(start);
    };
}

Change started(const char* extra)
{
    QJsonObject body = json(R"({"requestId": "0B7E8A0C-3D0E-4C39-9D5A-2F1A8E6C7B10",
        "deviceId": "d1", "workspaceId": "w1", "mode": "direct",
        "client": {"kind": "macos", "id": "C-1"}})");
    const QJsonObject more = json(extra);
    // Inserting replaces a key that is already there. Thus {"mode": "worktree"} overrides
    // "direct", while {"model": "m1"} adds a field.
    for (auto it = more.begin(); it != more.end(); ++it)
        body.insert(it.key(), it.value());
    return post(QStringLiteral("/api/voda/sessions"), body);
}

TEST(VodaSessionRequestTest, StartSendsOptionalPartsOnlyWhenSet)
{
    // The rurur flag has three states: unset leaves the field out, while an explicit false is sent
    // just like true. An objective made of spaces counts as set and is not trimmed.
    expectCases({
        {"nothing optional", starting([](auto&) {}), started("{}")},
        {"a worktree", starting([](auto& s) { s.worktree = true; }),
         started(R"({"mode": "worktree"})")},
        {"a model", starting([](auto& s) { s.model = QStringLiteral("m1"); }),
         started(R"({"model": "m1"})")},
        {"rurur chosen off", starting([](auto& s) { s.rurur = false; }),
         started(R"({"rurur": false})")},
        {"rurur chosen on", starting([](auto& s) { s.rurur = true; }),
         started(R"({"rurur": true})")},
        {"a task of spaces goes out as typed",
         starting([](auto& s) { s.objective = QStringLiteral("  "); }),
         started(R"({"objective": "  "})")},
    });
}

// Reads carry no body, so whatever is asked for shows in the path or the query.
Change read(const QString& path, QueryItems query)
{
    return Change{path, QStringLiteral("GET"), std::nullopt, std::move(query)};
}

TEST(VodaSessionRequestTest, ContentsSendPathAndPageByKind)
{
    // This is the query key for a path, shared by the file and diff cases. The key is left out
    // altogether when the path is empty.
    const QString files = QStringLiteral("path");
    expectCases({
        {"the root of the files",
         [] { return VodaSessionRequest::contents(QStringLiteral("c1"), Contents::Files, {}); },
         read(QStringLiteral("/api/voda/sessions/c1/files"), {})},
        {"a folder",
         [] {
             return VodaSessionRequest::contents(QStringLiteral("c1"), Contents::Files,
                                                 QStringLiteral("app/src"));
         },
         read(QStringLiteral("/api/voda/sessions/c1/files"), {{files, QStringLiteral("app/src")}})},
        {"changes ignore the page",
         [] {
             // Page 3 is passed on purpose, and the expected query is still empty.
             return VodaSessionRequest::contents(QStringLiteral("c1"), Contents::Changes, {}, 3);
         },
         read(QStringLiteral("/api/voda/sessions/c1/changes"), {})},
        {"a diff always names its page",
         [] {
             // A diff sends its page even when the caller gives none, as the next row shows with
             // page 0.
             return VodaSessionRequest::contents(QStringLiteral("c1"), Contents::Diff,
                                                 QStringLiteral("a.txt"), 2);
         },
         read(QStringLiteral("/api/voda/sessions/c1/diff"),
              {{files, QStringLiteral("a.txt")}, {QStringLiteral("page"), QStringLiteral("2")}})},
        {"a diff of an empty path",
         [] { return VodaSessionRequest::contents(QStringLiteral("c1"), Contents::Diff, {}); },
         read(QStringLiteral("/api/voda/sessions/c1/diff"),
              {{QStringLiteral("page"), QStringLiteral("0")}})},
        {"no session", [] { return VodaSessionRequest::contents(QString(), Contents::Files, {}); },
         noIdentifier},
        {"a session id that leaves its segment",
         [] {
             // The id is placed inside the request path, where ".." would climb out of the
             // sessions. It gets the same refusal as an empty id.
             return VodaSessionRequest::contents(QStringLiteral("../admin"), Contents::Changes, {});
         },
         noIdentifier},
    });
}

} // namespace VodaSessionRequestTestLocal
