/*
 * Checks which request FolderAction builds from a folder record, or which refusal it gives
 * instead. No server takes part: each table row pairs a callable that runs change on a parsed
 * record with the expected Change or Refusal. The folder's id decides the path, and the rest of
 * the record decides whether a grant can still be turned off.
 */
#include "client/actions/FolderAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString folderPath =
    QStringLiteral("/api/voda/workspaces/2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f");
// Both grants are on, so a row that uses this default is never refused because of the folder.
const char* const granted = R"({"id": "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f",
                                "appControl": true, "tavroDelegation": true})";
const char* const entry = R"({"projectId": "3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a", "revision": 5})";

const Refusal unavailable{QStringLiteral("Folder unavailable.")};
const Refusal badChoice{QStringLiteral("Choose a project and a choice.")};
const Refusal appControlOff{QStringLiteral("App control is already off.")};
const Refusal tavroOff{QStringLiteral("Tavro is already off here.")};

auto act(FolderAction action, const char* folder = granted)
{
    // Captures by copy, since the callable runs after act has returned. The copied pointer stays
    // valid because the callers pass string literals.
    return [=] {
        return action.change(record(folder));
    };
}

// The project entry supplies the id that ends the request path and the revision that is sent as
// expectedRevision.
FolderAction policy(const char* word, const char* projectEntry = entry)
{
    return FolderAction::project(record(projectEntry), QString::fromUtf8(word));
}

Change set(const char* body)
{
    return Change{folderPath + QStringLiteral("/projects/3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a"),
                  QStringLiteral("PUT"),
                  json(body),
                  {}};
}

Change patched(const char* body)
{
    return Change{folderPath, QStringLiteral("PATCH"), json(body), {}};
}

TEST(FolderActionTest, EveryActionNeedsTheFoldersId)
{
    // The actions and both grants are valid here, which leaves the folder's id as the sole cause
    // of a refusal.
    for (const FolderAction& action :
         {policy("allow"), FolderAction::turnOffAppControl(), FolderAction::turnOffTavro()}) {
        expectCases({
            {"no id", act(action, R"({"appControl": true, "tavroDelegation": true})"), unavailable},
            {"id that is not a UUID",
             act(action, R"({"id": "f-1", "appControl": true, "tavroDelegation": true})"),
             unavailable},
        });
    }
}

TEST(FolderActionTest, SetsHowAProjectMayUseTheFolder)
{
    // Only a whole JSON number is taken as the revision: 5 is sent as 5, while a missing one, "5"
    // and 5.5 are all sent as 0 and do not block the change. The policy word is matched exactly,
    // so "Allow" is refused, and a project id has to be a UUID because it becomes part of the
    // path.
    expectCases({
        {"allow", act(policy("allow")), set(R"({"policy": "allow", "expectedRevision": 5})")},
        {"ask", act(policy("ask")), set(R"({"policy": "ask", "expectedRevision": 5})")},
        {"deny", act(policy("deny")), set(R"({"policy": "deny", "expectedRevision": 5})")},
        {"no revision",
         act(policy("ask", R"({"projectId": "3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a"})")),
         set(R"({"policy": "ask", "expectedRevision": 0})")},
        {"revision as text",
         act(policy("ask", R"({"projectId": "3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a",
                               "revision": "5"})")),
         set(R"({"policy": "ask", "expectedRevision": 0})")},
        {"fractional revision",
         act(policy("ask", R"({"projectId": "3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a",
                               "revision": 5.5})")),
         set(R"({"policy": "ask", "expectedRevision": 0})")},
        {"a capital letter", act(policy("Allow")), badChoice},
        {"another word", act(policy("block")), badChoice},
        {"no project id", act(policy("allow", R"({"revision": 5})")), badChoice},
        {"project id that is not a UUID",
         act(policy("allow", R"({"projectId": "p/1", "revision": 5})")), badChoice},
    });
}

TEST(FolderActionTest, TurnsOffOnlyAGrantThatIsOn)
{
    // One grant is false and the other is the text "true". Neither is the JSON value true, so both
    // count as off, just as a missing grant does.
    const char* off = R"({"id": "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f",
                          "appControl": false, "tavroDelegation": "true"})";
    const char* missing = R"({"id": "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f"})";
    expectCases({
        {"app control", act(FolderAction::turnOffAppControl()),
         patched(R"({"appControl": false})")},
        {"Tavro", act(FolderAction::turnOffTavro()), patched(R"({"tavroDelegation": false})")},
        {"app control already off", act(FolderAction::turnOffAppControl(), off), appControlOff},
        {"app control missing", act(FolderAction::turnOffAppControl(), missing), appControlOff},
        {"Tavro as text", act(FolderAction::turnOffTavro(), off), tavroOff},
        {"Tavro missing", act(FolderAction::turnOffTavro(), missing), tavroOff},
    });
}

} // namespace
