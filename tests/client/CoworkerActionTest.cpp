/*
 * Checks the requests for archiving, muting and deleting a coworker, and the refusals that come
 * before them. act() parses a coworker record and applies the action to it when expectCases asks
 * for the result. The three actions share the check of the id but differ in what else they need:
 * muting is open to people who do not manage the coworker, archiving relies on the record's
 * revision, and deleting on a revision handed to the action itself.
 */
#include "client/actions/CoworkerAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString agentPath = QStringLiteral("/api/agents/0f8fad5b-d9cb-469f-a165-70867728950e");
// This id is also the end of agentPath, and revision 4 is what the archive requests are expected
// to repeat.
const char* const managed = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "kind": "specialist", "canManage": true, "revision": 4})";
const char* const unmanaged = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "kind": "specialist", "canManage": false, "revision": 4})";

const Refusal unavailable{QStringLiteral("Coworker unavailable.")};
const Refusal notManager{QStringLiteral("Only its manager changes this coworker.")};
const Refusal reloadFirst{QStringLiteral("Reload this coworker first.")};
const Refusal specialistsOnly{QStringLiteral("Only a specialist can be deleted.")};

// The lambda copies the pointer, not the text behind it, so the JSON must still exist when the
// function is called. String literals meet this; a temporary buffer would not.
auto act(CoworkerAction action, const char* coworker = managed)
{
    return [=] {
        return action.change(record(coworker));
    };
}

// Deletion has no body: the revision and the choice about homes travel as text pairs beside the
// path, which is why the revision is a string here.
Change deleted(const char* revision, const char* homes)
{
    return Change{agentPath,
                  QStringLiteral("DELETE"),
                  std::nullopt,
                  {{QStringLiteral("expectedRevision"), QString::fromUtf8(revision)},
                   {QStringLiteral("homes"), QString::fromUtf8(homes)}}};
}

TEST(CoworkerActionTest, ArchivesMutesAndDeletesACoworker)
{
    // The first record says canManage is true and still gets "unavailable", so the id is checked
    // before permission, whichever action is used.
    for (const CoworkerAction& action : {CoworkerAction::archive(true), CoworkerAction::mute(true),
                                         CoworkerAction::deleteCoworker(false, 7)}) {
        expectCases({
            {"an id that is not a UUID", act(action, R"({"id": "scout", "canManage": true})"),
             unavailable},
            {"no fields", act(action, "{}"), unavailable},
        });
    }
    // Archiving asks for permission first and then for a revision above 0, so a record at revision
    // 0 has to be reloaded. Deleting has one message both for a coworker of another kind and for a
    // revision of 0. It sends the number given to the action: 7 is sent although the record says
    // 4, and 12 although the record has none. Its flag true keeps the homes and false deletes
    // them.
    expectCases({
        {"mute without managing it", act(CoworkerAction::mute(true), unmanaged),
         Change{agentPath + QStringLiteral("/prefs"),
                QStringLiteral("PUT"),
                json(R"({"muted": true})"),
                {}}},
        {"unmute", act(CoworkerAction::mute(false)),
         Change{agentPath + QStringLiteral("/prefs"),
                QStringLiteral("PUT"),
                json(R"({"muted": false})"),
                {}}},
        {"archive without managing it", act(CoworkerAction::archive(true), unmanaged), notManager},
        {"archive with canManage as text",
         act(CoworkerAction::archive(true), R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
                                                "canManage": "true", "revision": 4})"),
         notManager},
        {"archive without a revision",
         act(CoworkerAction::archive(true),
             R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "canManage": true})"),
         reloadFirst},
        {"unarchive at revision 0",
         act(CoworkerAction::archive(false), R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
                                                 "canManage": true, "revision": 0})"),
         reloadFirst},
        {"archive", act(CoworkerAction::archive(true)),
         post(agentPath + QStringLiteral("/archive"), json(R"({"expectedRevision": 4})"))},
        {"unarchive", act(CoworkerAction::archive(false)),
         post(agentPath + QStringLiteral("/unarchive"), json(R"({"expectedRevision": 4})"))},
        {"delete without managing it", act(CoworkerAction::deleteCoworker(true, 7), unmanaged),
         notManager},
        {"delete the lead agent",
         act(CoworkerAction::deleteCoworker(true, 7),
             R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "kind": "tavro",
                 "canManage": true})"),
         specialistsOnly},
        {"delete at revision 0", act(CoworkerAction::deleteCoworker(true, 0)), specialistsOnly},
        {"delete with its homes", act(CoworkerAction::deleteCoworker(false, 7)),
         deleted("7", "delete")},
        {"delete keeping its homes, whatever the record's revision",
         act(CoworkerAction::deleteCoworker(true, 12),
             R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "kind": "specialist",
                 "canManage": true})"),
         deleted("12", "keep")},
    });
}

} // namespace
