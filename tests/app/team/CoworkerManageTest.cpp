/*
 * Covers what CoworkerEditor does to a whole coworker rather than to its form: muting, archiving
 * and deleting. perform() sends an action and takes the record from the answer, or reloads if the
 * answer is about someone else. Deletion takes two steps, since prepareDelete() fetches a preview
 * and remove() then sends that preview's revision with the choice about homes. Every fixture test
 * starts from an editor already loaded at revision 4.
 */
#include "app/team/CoworkerEditor.h"
#include "tests/app/team/TeamFixture.h"

#include <QJsonDocument>

namespace CoworkerManageTestLocal {

QJsonObject managed(int revision, const QJsonObject& more = {})
{
    QJsonObject agent = specialistAgent();
    agent.insert(u"canManage"_s, true);
    agent.insert(u"revision"_s, revision);
    agent.insert(u"model"_s, u"m1"_s);
    for (auto it = more.begin(); it != more.end(); ++it)
        agent.insert(it.key(), it.value());
    return agent;
}

class CoworkerManageTest : public TeamFixture
{
protected:
    // The editor is declared further down but is built before this body runs, so it can be loaded
    // here. The answers must be registered before that load.
    CoworkerManageTest()
    {
        answerAgent(managed(4));
        vudi.on(
            "POST", u"/api/agents/sharing"_s,
            FakeReply::json(200, QJsonObject{{u"sharing"_s, teamObject(R"({"personal": true})")}}));
        awaitTask(editor.load());
    }

    QString agentPath() const { return u"/api/agents/"_s + specialistId; }

    void answerAgent(const QJsonObject& agent)
    {
        vudi.on("GET", agentPath(), FakeReply::json(200, QJsonObject{{u"agent"_s, agent}}));
    }

    void answerPreview(const char* preview)
    {
        vudi.on("GET", agentPath() + u"/deletion"_s,
                FakeReply::json(200, QJsonObject{{u"deletion"_s, teamObject(preview)}}));
    }

    CoworkerEditor editor{request(), specialistId};
};

TEST(CoworkerDeletionWordsTest, SingularPluralAndAbsentCounts)
{
    // Zero and absent counts read the same for tasks and routines. The line about other members
    // appears only when there are some, and the user's own homes are not mentioned: own 4 with
    // others 0 gives two lines.
    const std::vector<std::pair<const char*, QString>> cases{
        {R"({})", u"No unfinished tasks.\nNo routines."_s},
        {R"({"liveTask": 1, "routines": 1, "homes": {"others": 1}})",
         u"1 unfinished task fails at once.\n1 routine is removed.\n1 other member keeps their "
         "conversation as plain chats."_s},
        {R"({"liveTask": 3, "routines": 2, "homes": {"own": 4, "others": 0}})",
         u"3 unfinished tasks fail at once.\n2 routines are removed."_s},
        {R"({"liveTask": 0, "routines": 0, "homes": {"others": 5}})",
         u"No unfinished tasks.\nNo routines.\n5 other members keep their conversations as "
         "plain chats."_s},
    };
    for (const auto& [preview, words] : cases) {
        SCOPED_TRACE(preview);
        EXPECT_EQ(CoworkerEditor::deletionWords(Record(teamObject(preview))), words);
    }
}

TEST_F(CoworkerManageTest, MutingKeepsUnsavedEditsAndFlagsAChangedRevision)
{
    editor.edit([](CoworkerForm& form) { form.instructions = u"Be brief"_s; });
    // The answer carries revision 5 while the edits began at 4, which is what makes the form stale
    // below.
    vudi.on("PUT", agentPath() + u"/prefs"_s,
            FakeReply::json(200, QJsonObject{{u"agent"_s, managed(5, {{u"muted"_s, true}})}}));
    forgetRequests();
    awaitTask(editor.perform(CoworkerAction::mute(true), *editor.agent()));

    // One request in total: a matching answer is used directly, without a reload.
    ASSERT_EQ(received().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(received().at(0).body).object(),
              (QJsonObject{{u"muted"_s, true}}));
    EXPECT_TRUE(editor.agent()->flag(u"muted"_s));
    EXPECT_EQ(editor.form().instructions, u"Be brief"_s);
    EXPECT_TRUE(editor.stale());
}

TEST_F(CoworkerManageTest, AnAnswerAboutAnotherCoworkerIsFollowedByAFullReload)
{
    QJsonObject other = managed(5);
    other.insert(u"id"_s, leadId);
    vudi.on("POST", agentPath() + u"/archive"_s,
            FakeReply::json(200, QJsonObject{{u"agent"_s, other}}));
    // The reload answers with revision 6 and the archived state. The answer to the action has
    // neither, so the state checked below can only come from the reload.
    answerAgent(managed(6, {{u"state"_s, u"archived"_s}}));
    forgetRequests();
    awaitTask(editor.perform(CoworkerAction::archive(true), *editor.agent()));
    // Only the first two requests are compared, because a full load goes on to ask about sharing.
    EXPECT_EQ(paths().mid(0, 2),
              (QStringList{u"POST "_s + agentPath() + u"/archive"_s, u"GET "_s + agentPath()}));
    EXPECT_EQ(editor.agent()->text(u"state"_s), u"archived"_s);
}

TEST_F(CoworkerManageTest, RefusalsAndFailuresKeepTheRecord)
{
    const Record before = *editor.agent();
    QJsonObject unmanaged = managed(4);
    unmanaged.insert(u"canManage"_s, false);
    forgetRequests();
    // The editor's own record may be managed, but the one passed in may not. The refusal shows
    // that perform() judges the record it is given.
    awaitTask(editor.perform(CoworkerAction::archive(true), Record(unmanaged)));
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(editor.activity().problem(), u"Only its manager changes this coworker."_s);

    vudi.on("PUT", agentPath() + u"/prefs"_s, FakeReply::error(500, u"Not now."_s, u"x"_s));
    awaitTask(editor.perform(CoworkerAction::mute(true), before));
    EXPECT_EQ(editor.activity().problem(), u"Not now."_s);
    // A failed action changes nothing: the record equals the copy taken at the start.
    EXPECT_EQ(*editor.agent(), before);
    EXPECT_FALSE(editor.activity().busy());
}

TEST_F(CoworkerManageTest, DeletionSendsThePreviewsRevisionAndTheHomesChoice)
{
    // The preview's revision 7 differs from the loaded record's 4, so the query below shows which
    // of the two is sent.
    answerPreview(R"({"revision": 7, "homes": {"own": 2}})");
    vudi.on("DELETE", agentPath(), FakeReply::json(200, QJsonObject()));
    int dismissed = 0;
    QObject::connect(&editor, &CoworkerEditor::dismissed, [&] { ++dismissed; });

    for (const auto& [keep, homes] :
         std::vector<std::pair<bool, QString>>{{true, u"keep"_s}, {false, u"delete"_s}}) {
        // Each round ends by closing the dialog, so each one needs a new preview before it can
        // remove.
        awaitTask(editor.prepareDelete(*editor.agent()));
        ASSERT_TRUE(editor.deletion());
        editor.setKeepHomes(keep);
        forgetRequests();
        awaitTask(editor.remove());
        ASSERT_EQ(received().size(), 1);
        EXPECT_EQ(received().at(0).method, "DELETE");
        // Revision and choice travel in the query, and the body stays empty.
        EXPECT_EQ(received().at(0).query,
                  (QMap<QString, QString>{{u"expectedRevision"_s, u"7"_s}, {u"homes"_s, homes}}));
        EXPECT_TRUE(received().at(0).body.isEmpty());
        editor.closeDeletion();
    }
    // Two rounds give two signals, so a removal and the closeDeletion() after it emit just one
    // between them.
    EXPECT_EQ(dismissed, 2);
}

TEST_F(CoworkerManageTest, APreviewWithoutRevisionDeletesNothingAndAFailedPreviewOpensNoDialog)
{
    // The dialog still opens on a preview without a revision, but remove() has nothing to name as
    // the expected revision and sends no request.
    answerPreview(R"({"liveTask": 1})");
    awaitTask(editor.prepareDelete(*editor.agent()));
    ASSERT_TRUE(editor.deletion());
    forgetRequests();
    awaitTask(editor.remove());
    EXPECT_TRUE(received().isEmpty());
    // Closing first means that the nullopt below tells about the failed preview and not about this
    // dialog.
    editor.closeDeletion();

    vudi.on("GET", agentPath() + u"/deletion"_s, FakeReply::error(403, u"Not yours."_s, u"x"_s));
    awaitTask(editor.prepareDelete(*editor.agent()));
    EXPECT_EQ(editor.deletion(), std::nullopt);
    EXPECT_EQ(editor.activity().problem(), u"Not yours."_s);
}

} // namespace CoworkerManageTestLocal
