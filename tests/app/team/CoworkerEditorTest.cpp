/*
 * Exercises CoworkerEditor as a form over a coworker's record, both for an existing coworker and
 * for a new one. load() reads the record and then what the coworker can see; edit() changes a form
 * that is kept apart from the record it started from, and save() sends the difference together
 * with that record's revision. A new coworker has no record, so its form starts from the account's
 * defaults and is created under a request key. Later loads refresh what the server holds without
 * overwriting unsaved edits, and the tests follow that gap through dirty(), stale() and
 * discardEdits().
 */
#include "app/team/CoworkerEditor.h"
#include "tests/app/team/TeamFixture.h"
#include "tests/support/AsRead.h"

#include <QJsonDocument>

namespace CoworkerEditorTestLocal {

// Builds a specialist that the user may manage, at a given revision. The extra fields go in last,
// so they replace any default of the same name.
QJsonObject managed(int revision, const QJsonObject& more = {})
{
    QJsonObject agent = specialistAgent();
    agent.insert(u"canManage"_s, true);
    agent.insert(u"revision"_s, revision);
    agent.insert(u"model"_s, u"m1"_s);
    agent.insert(u"description"_s, u"Reads papers"_s);
    for (auto it = more.begin(); it != more.end(); ++it)
        agent.insert(it.key(), it.value());
    return agent;
}

class CoworkerEditorTest : public TeamFixture
{
protected:
    CoworkerEditorTest()
    {
        // The four models differ only in how they state their reasoning levels: not at all, as a
        // proper list, as an empty list, and as a list with a number in it. The first one also
        // serves as the fallback when an account's default model is not found.
        PartWrites::setModels(
            *workspace, {Record(teamObject(R"({"id": "m1", "label": "Model one"})")),
                         Record(teamObject(R"({"id": "m2", "thinkingLevels": ["none", "deep"]})")),
                         Record(teamObject(R"({"id": "m3", "thinkingLevels": []})")),
                         Record(teamObject(R"({"id": "m4", "thinkingLevels": ["low", 3]})"))});
    }

    QString agentPath() const { return u"/api/agents/"_s + specialistId; }

    void answerAgent(const QJsonObject& agent)
    {
        vudi.on("GET", agentPath(), FakeReply::json(200, QJsonObject{{u"agent"_s, agent}}));
    }

    void answerSharing(const QJsonObject& sharing)
    {
        vudi.on("POST", u"/api/agents/sharing"_s,
                FakeReply::json(200, QJsonObject{{u"sharing"_s, sharing}}));
    }

    // Picks out the bodies sent with one method to one path, in sending order, so a test can count
    // saves without counting the reads around them.
    QList<QJsonObject> bodies(const QByteArray& method, const QString& path) const
    {
        QList<QJsonObject> found;
        for (const FakeRequest& sent : received())
            if (sent.method == method && sent.path == path)
                found.append(QJsonDocument::fromJson(sent.body).object());
        return found;
    }
};

TEST_F(CoworkerEditorTest, LoadsTheCoworkerAndThenWhatItCanSee)
{
    answerAgent(managed(4));
    answerSharing(
        teamObject(R"({"personal": true, "projects": [{"name": "Atlas"}, {"name": "Beam"}]})"));
    // Until the record arrives the title is a general word. The name takes its place after load().
    CoworkerEditor editor(request(), specialistId);
    EXPECT_EQ(editor.title(), u"Coworker"_s);
    forgetRequests();
    awaitTask(editor.load());

    // The order matters: the sharing question goes out only after the coworker has been read.
    EXPECT_EQ(paths(), (QStringList{u"GET "_s + agentPath(), u"POST /api/agents/sharing"_s}));
    EXPECT_EQ(bodies("POST", u"/api/agents/sharing"_s).at(0),
              (QJsonObject{{u"profileId"_s, specialistId}}));
    EXPECT_EQ(editor.title(), u"Mira"_s);
    EXPECT_EQ(editor.form().description, u"Reads papers"_s);
    EXPECT_TRUE(editor.manager());
    // A form just filled from its record has no difference to save, so canSave() is false even for
    // a manager.
    EXPECT_FALSE(editor.dirty());
    EXPECT_FALSE(editor.canSave());
    EXPECT_EQ(asRead(editor.seeWords()), u"Personal · Atlas · Beam"_s);
}

TEST_F(CoworkerEditorTest, SaysWhatTheCoworkerCanSee)
{
    // Access to all projects replaces the list of names, so Atlas is not mentioned. An explicit
    // false for personal means the coworker sees only its tasks, while an answer without any of
    // these fields is treated as not known yet and still says "Reading…".
    const std::vector<std::pair<const char*, QString>> cases{
        {R"({"personal": true, "allProjects": true, "projects": [{"name": "Atlas"}]})",
         u"Personal · Every project you are in"_s},
        {R"({"personal": false})", u"Only what a task gives it"_s},
        {R"({})", u"Reading…"_s},
    };
    answerAgent(managed(4));
    for (const auto& [sharing, words] : cases) {
        SCOPED_TRACE(sharing);
        answerSharing(teamObject(sharing));
        CoworkerEditor editor(request(), specialistId);
        awaitTask(editor.load());
        EXPECT_EQ(asRead(editor.seeWords()), words);
    }
    // When the sharing question fails, the editor falls back to the narrowest description and
    // reports no problem, because the coworker itself was loaded.
    vudi.on("POST", u"/api/agents/sharing"_s, FakeReply::error(500, u"No."_s, u"x"_s));
    CoworkerEditor failing(request(), specialistId);
    awaitTask(failing.load());
    EXPECT_EQ(failing.seeWords(), u"Only what a task gives it"_s);
    EXPECT_EQ(failing.activity().problem(), std::nullopt);
}

TEST_F(CoworkerEditorTest, AnotherCoworkerInTheAnswerIsNotShown)
{
    // The server answers the right path with a different coworker's id.
    QJsonObject other = managed(4);
    other.insert(u"id"_s, leadId);
    answerAgent(other);
    CoworkerEditor editor(request(), specialistId);
    forgetRequests();
    awaitTask(editor.load());
    EXPECT_EQ(editor.activity().problem(), u"This coworker is not available."_s);
    EXPECT_EQ(editor.agent(), std::nullopt);
    // The load stops at the mismatch, so the sharing question is never asked.
    EXPECT_EQ(paths().size(), 1);
}

TEST_F(CoworkerEditorTest, EditsSurviveAReloadAndAChangeElsewhereIsFlagged)
{
    answerAgent(managed(4));
    answerSharing(teamObject(R"({"personal": true})"));
    CoworkerEditor editor(request(), specialistId);
    awaitTask(editor.load());
    // This edit touches the instructions only. The description stays as loaded, which lets the
    // steps below tell edited and unedited fields apart.
    editor.edit([](CoworkerForm& form) { form.instructions = u"Be brief"_s; });
    EXPECT_TRUE(editor.dirty());
    EXPECT_TRUE(editor.canSave());

    // The same revision comes back, so nothing changed elsewhere: the edit stays and the form is
    // not stale.
    answerAgent(managed(4));
    awaitTask(editor.load());
    EXPECT_EQ(editor.form().instructions, u"Be brief"_s);
    EXPECT_FALSE(editor.stale());

    // Now revision 5 arrives with a new description. The form keeps all its values, even the
    // description nobody edited, and only the stale flag tells that the record has moved on.
    answerAgent(managed(5, QJsonObject{{u"description"_s, u"Reads more"_s}}));
    awaitTask(editor.load());
    EXPECT_EQ(editor.form().instructions, u"Be brief"_s);
    EXPECT_EQ(editor.form().description, u"Reads papers"_s);
    EXPECT_TRUE(editor.stale());

    // Saving still names the revision the edits started from.
    vudi.on("PATCH", agentPath(), FakeReply::error(409, u"Changed elsewhere."_s, u"stale"_s));
    forgetRequests();
    awaitTask(editor.save());
    ASSERT_EQ(bodies("PATCH", agentPath()).size(), 1);
    // Sending 4 rather than 5 is what lets the server notice the conflict. If the reload had moved
    // the number on, this save would pass over a change the user has not taken in.
    EXPECT_EQ(bodies("PATCH", agentPath()).at(0),
              (QJsonObject{{u"expectedRevision"_s, 4}, {u"instructions"_s, u"Be brief"_s}}));
    EXPECT_EQ(editor.activity().problem(), u"Changed elsewhere."_s);
    EXPECT_EQ(editor.form().instructions, u"Be brief"_s);

    // Discarding fills the form from the newest record read, revision 5, not from revision 4 where
    // the edits began. That is why the description now reads "Reads more".
    editor.discardEdits();
    EXPECT_FALSE(editor.dirty());
    EXPECT_FALSE(editor.stale());
    EXPECT_EQ(editor.form().description, u"Reads more"_s);
}

TEST_F(CoworkerEditorTest, ASaveSendsOnlyChangesAndNeverTheLeadsName)
{
    QJsonObject lead = leadAgent();
    lead.insert(u"canManage"_s, true);
    lead.insert(u"revision"_s, 2);
    lead.insert(u"model"_s, u"m1"_s);
    const QString path = u"/api/agents/"_s + leadId;
    vudi.on("GET", path, FakeReply::json(200, QJsonObject{{u"agent"_s, lead}}));
    answerSharing(teamObject(R"({"personal": true})"));
    CoworkerEditor editor(request(), leadId);
    awaitTask(editor.load());
    EXPECT_TRUE(editor.lead());

    // Saving an untouched form ends in a sentence instead of an empty request.
    awaitTask(editor.save());
    EXPECT_EQ(editor.activity().problem(), u"Nothing changed."_s);

    // The record the server returns has a higher revision and the new model but the old name, so
    // the editor's state after the save can be traced to this answer.
    QJsonObject saved = lead;
    saved.insert(u"revision"_s, 3);
    saved.insert(u"model"_s, u"m2"_s);
    vudi.on("PATCH", path, FakeReply::json(200, QJsonObject{{u"agent"_s, saved}}));
    // Both fields are edited, yet only the model may reach the body, since a lead's name is not
    // sent.
    editor.edit([](CoworkerForm& form) {
        form.name = u"Boss"_s;
        form.model = u"m2"_s;
    });
    forgetRequests();
    awaitTask(editor.save());
    ASSERT_EQ(bodies("PATCH", path).size(), 1);
    EXPECT_EQ(bodies("PATCH", path).at(0),
              (QJsonObject{{u"expectedRevision"_s, 2}, {u"model"_s, u"m2"_s}}));
    EXPECT_EQ(editor.activity().problem(), std::nullopt);
    // The answer becomes the new base, so a next save would start from revision 3. The form is
    // filled from it as well, which turns "Boss" back into "Tavro" and leaves nothing dirty.
    EXPECT_EQ(editor.base()->number(u"revision"_s), 3);
    EXPECT_EQ(editor.form().name, u"Tavro"_s);
    EXPECT_FALSE(editor.dirty());
}

TEST_F(CoworkerEditorTest, ANewCoworkerStartsFromTheAccountsDefaultsWithoutARequest)
{
    // In the first case both defaults are usable and are taken as they are. In the second the
    // harness is absent and becomes "pi", and the model "gone" is not in the workspace's list, so
    // the first model, m1, is used.
    const std::vector<std::tuple<const char*, QString, QString>> cases{
        {R"({"id": "u1", "defaultHarness": "dsh", "defaultModel": "m2"})", u"dsh"_s, u"m2"_s},
        {R"({"id": "u1", "defaultModel": "gone"})", u"pi"_s, u"m1"_s},
    };
    for (const auto& [account, harness, model] : cases) {
        SCOPED_TRACE(account);
        // The account has to be set before the editor loads, because the defaults are taken from
        // it.
        workspace->setAccount(Record(teamObject(account)));
        CoworkerEditor editor(request(), std::nullopt);
        forgetRequests();
        awaitTask(editor.load());
        EXPECT_TRUE(received().isEmpty());
        EXPECT_EQ(editor.title(), u"Add coworker"_s);
        EXPECT_EQ(editor.form().harness, harness);
        EXPECT_EQ(editor.form().model, model);
        EXPECT_TRUE(editor.manager());
    }
}

TEST_F(CoworkerEditorTest, AnUnconfirmedCreationKeepsItsKeyAndASuccessStartsAFreshForm)
{
    CoworkerEditor editor(request(), std::nullopt);
    awaitTask(editor.load());
    editor.edit([](CoworkerForm& form) { form.name = u"  Scout  "_s; });
    // The key is read after the edit, so it is the one both saves below must carry.
    const QString key = editor.form().requestID;

    // A reply without an id does not confirm the creation. The form and its key stay, so a second
    // save repeats the same request instead of asking for a second coworker.
    vudi.on("POST", u"/api/agents"_s,
            FakeReply::json(200, QJsonObject{{u"agent"_s, QJsonObject()}}));
    forgetRequests();
    awaitTask(editor.save());
    awaitTask(editor.save());
    const QList<QJsonObject> failed = bodies("POST", u"/api/agents"_s);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.at(0).value(u"requestKey"_s).toString(), key);
    EXPECT_EQ(failed.at(1).value(u"requestKey"_s).toString(), key);
    // The spaces around the name are removed on sending.
    EXPECT_EQ(failed.at(0).value(u"name"_s).toString(), u"Scout"_s);
    EXPECT_EQ(failed.at(0).value(u"scope"_s).toString(), u"personal"_s);
    EXPECT_EQ(editor.activity().problem(),
              u"The coworker could not be confirmed. Save again without changes."_s);

    vudi.on("POST", u"/api/agents"_s,
            FakeReply::json(200, QJsonObject{{u"agent"_s, QJsonObject{{u"id"_s, specialistId},
                                                                      {u"name"_s, u"Scout"_s}}}}));
    awaitTask(editor.save());
    EXPECT_EQ(editor.created(), u"Scout"_s);
    EXPECT_EQ(editor.activity().problem(), std::nullopt);
    // After a confirmed creation the form is ready for another coworker: empty name, default model
    // and a new key. With the old key, the next creation would look like a repeat of this one.
    EXPECT_TRUE(editor.form().name.isEmpty());
    EXPECT_NE(editor.form().requestID, key);
    EXPECT_EQ(editor.form().model, u"m1"_s);
}

TEST_F(CoworkerEditorTest, OffersTheModelsReasoningLevels)
{
    // An absent list and a list with a wrong entry both fall back to the four standard levels, as
    // does an unknown model. An empty list is different: m3 states that it has no levels, so none
    // are offered.
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"m1"_s, {u"off"_s, u"low"_s, u"medium"_s, u"high"_s}},
        {u"m2"_s, {u"none"_s, u"deep"_s}},
        {u"m3"_s, {}},
        {u"m4"_s, {u"off"_s, u"low"_s, u"medium"_s, u"high"_s}},
        {u"unknown"_s, {u"off"_s, u"low"_s, u"medium"_s, u"high"_s}},
    };
    CoworkerEditor editor(request(), std::nullopt);
    for (const auto& [model, levels] : cases) {
        SCOPED_TRACE(model.toStdString());
        // The levels follow the model in the form, so changing it is enough and nothing has to be
        // loaded or saved.
        editor.edit([&](CoworkerForm& form) { form.model = model; });
        EXPECT_EQ(editor.levels(), levels);
    }
}

} // namespace CoworkerEditorTestLocal
