/*
 * Checks ChatForm, the form for creating a project, creating a chat and changing a chat's
 * settings. The fixture fills a workspace with two models, two projects and one stored chat, and a
 * form that ends appends its result to `done`. Two parameterized suites compare the JSON body a
 * form would send with an expected object, without sending it. The other tests read what the form
 * shows, or run confirm() against scripted replies and look at the requests that arrived. Answers
 * come later than the call, so those tests wait for `done`, busy() or problem() before they judge
 * the outcome.
 */
#include "app/window/ChatForm.h"
#include "tests/app/window/WindowFixture.h"

namespace {

// The baseline that edits are measured against. Changing a value here changes which edits count as
// changes: setThinking("low") produces a body only because the stored level is "high".
QJsonObject storedChat()
{
    return {{u"id"_s, u"c1"_s},          {u"title"_s, u"Trip"_s},    {u"model"_s, u"m1"_s},
            {u"thinking"_s, u"high"_s},  {u"memoryEnabled"_s, true}, {u"rurur"_s, false},
            {u"rururAvailable"_s, true}, {u"projectId"_s, u"p1"_s}};
}

// m2 has no label, so its choice has to show the id instead. Its levels contain a space and
// capitals to tell the displayed text from the value that is sent.
QList<Record> models()
{
    return {Record({{u"id"_s, u"m1"_s},
                    {u"label"_s, u"Small"_s},
                    {u"thinkingLevels"_s, QJsonArray{u"low"_s, u"high"_s}}}),
            Record({{u"id"_s, u"m2"_s},
                    {u"thinkingLevels"_s, QJsonArray{u"very high"_s, u"XHIGH"_s}}})};
}

class ChatFormFixture : public WindowFixture
{
protected:
    ChatFormFixture()
    {
        PartWrites::setModels(*workspace, models());
        // The two modes have different default models, so switching the mode of a new chat that
        // has no model of its own also switches the reasoning levels on offer.
        PartWrites::setDefaults(*workspace, Record({{u"chat"_s, u"m1"_s}, {u"agent"_s, u"m2"_s}}));
        PartWrites::setProjects(*workspace, {Record({{u"id"_s, u"p1"_s}, {u"name"_s, u"Trips"_s}}),
                                             Record({{u"id"_s, u"p2"_s}, {u"name"_s, u"Work"_s}})});
        PartWrites::setChats(*workspace, {Record(storedChat())});
    }

    // Without a chat the form creates one, with a chat it edits it, and createProject overrides
    // both. The callback captures the fixture, so a form must not outlive its test.
    std::unique_ptr<ChatForm> form(std::optional<QString> project, std::optional<Record> chat,
                                   bool createProject = false)
    {
        return std::make_unique<ChatForm>(
            workspace->api(), workspace->account(), workspace->chatList(), workspace->alerts(),
            std::move(project), std::move(chat), createProject,
            [this](std::optional<Record> record) { done.append(std::move(record)); });
    }

    // Takes the project from the chat itself. A chat without projectId would pass a null string
    // here, not nullopt.
    std::unique_ptr<ChatForm> settings(QJsonObject chat = storedChat())
    {
        return form(chat.value(u"projectId"_s).toString(), Record(chat));
    }

    // One entry per ended form: nullopt after a cancel, a record after a successful save. It stays
    // empty while a form is open or has been refused.
    QList<std::optional<Record>> done;
};

// One change to the stored chat and the complete body it must lead to.
struct Edit
{
    const char* name;
    std::function<void(ChatForm&)> change;
    QJsonObject body;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Edit.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Edit& edit, std::ostream* out)
{
    *out << edit.name;
}

// Bodies are compared whole, so a key too many fails just like a missing one. Null strings mean
// two things here: for the reasoning the key is left out, for the project it is sent as JSON null,
// which makes the chat personal.
const Edit settingsEdits[] = {
    {"nothing changed", [](ChatForm&) {}, {}},
    {"title, untrimmed",
     [](ChatForm& f) { f.setName(u" Trip 2 "_s); },
     {{u"title"_s, u" Trip 2 "_s}}},
    {"another model resets the reasoning",
     [](ChatForm& f) { f.setModel(u"m2"_s); },
     {{u"model"_s, u"m2"_s}}},
    {"the stored model again restores its reasoning",
     [](ChatForm& f) {
         // Going from m1 to m2 and back ends at the stored values, so the body is empty again. A
         // field counts as changed by its value, not because it was touched.
         f.setModel(u"m2"_s);
         f.setModel(u"m1"_s);
     },
     {}},
    {"default reasoning sends nothing", [](ChatForm& f) { f.setThinking(QString()); }, {}},
    {"another reasoning level",
     [](ChatForm& f) { f.setThinking(u"low"_s); },
     {{u"thinking"_s, u"low"_s}}},
    {"memory off", [](ChatForm& f) { f.setMemory(false); }, {{u"memoryEnabled"_s, false}}},
    {"helpers on", [](ChatForm& f) { f.setRurur(true); }, {{u"rurur"_s, true}}},
    {"to another project", [](ChatForm& f) { f.setProject(u"p2"_s); }, {{u"projectId"_s, u"p2"_s}}},
    {"to personal", [](ChatForm& f) { f.setProject(QString()); }, {{u"projectId"_s, QJsonValue()}}},
};

class SettingsBodyTest : public ChatFormFixture, public testing::WithParamInterface<Edit>
{};

TEST_P(SettingsBodyTest, CarriesOnlyWhatChanged)
{
    auto edited = settings();
    GetParam().change(*edited);
    EXPECT_EQ(edited->chatBody(), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Edits, SettingsBodyTest, testing::ValuesIn(settingsEdits));

// The account stands in for the one signed in, and the project is the one the form starts with.
struct NewChatCase
{
    const char* name;
    QJsonObject account;
    std::optional<QString> project;
    std::function<void(ChatForm&)> change;
    QJsonObject body;
};

void PrintTo(const NewChatCase& row, std::ostream* out)
{
    *out << row.name;
}

// Without account defaults the mode is "chat", the harness "pi" and memory is on. Model, reasoning
// and project are left out unless chosen. The rurur key appears as soon as the account has
// defaultRurur, even when that is false.
const NewChatCase newChatCases[] = {
    {"account without defaults",
     {{u"id"_s, u"u1"_s}},
     std::nullopt,
     [](ChatForm&) {},
     {{u"mode"_s, u"chat"_s}, {u"harness"_s, u"pi"_s}, {u"memoryEnabled"_s, true}}},
    {"account defaults",
     {{u"id"_s, u"u1"_s},
      {u"defaultMode"_s, u"agent"_s},
      {u"defaultHarness"_s, u"dsh"_s},
      {u"defaultRurur"_s, true}},
     std::nullopt,
     [](ChatForm&) {},
     {{u"mode"_s, u"agent"_s},
      {u"harness"_s, u"dsh"_s},
      {u"rurur"_s, true},
      {u"memoryEnabled"_s, true}}},
    {"helpers offered even when the default is false",
     {{u"id"_s, u"u1"_s}, {u"defaultRurur"_s, false}},
     std::nullopt,
     [](ChatForm&) {},
     {{u"mode"_s, u"chat"_s},
      {u"harness"_s, u"pi"_s},
      {u"rurur"_s, false},
      {u"memoryEnabled"_s, true}}},
    {"in a project, with model and reasoning",
     {{u"id"_s, u"u1"_s}},
     u"p2"_s,
     [](ChatForm& f) {
         // The model comes first, because picking a model resets the reasoning and could drop a
         // level set before it.
         f.setModel(u"m2"_s);
         f.setThinking(u"XHIGH"_s);
         f.setMemory(false);
     },
     {{u"mode"_s, u"chat"_s},
      {u"harness"_s, u"pi"_s},
      {u"projectId"_s, u"p2"_s},
      {u"model"_s, u"m2"_s},
      {u"thinking"_s, u"XHIGH"_s},
      {u"memoryEnabled"_s, false}}},
    {"a level chosen under another mode's default stays",
     {{u"id"_s, u"u1"_s}},
     std::nullopt,
     [](ChatForm& f) {
         // Agent mode falls back to m2, which offers "very high"; chat mode falls back to m1,
         // which does not. Switching back keeps the level all the same: a change of mode does not
         // reset the reasoning as a change of model does.
         f.setChatMode(u"agent"_s);
         f.setThinking(u"very high"_s);
         f.setChatMode(u"chat"_s);
     },
     {{u"mode"_s, u"chat"_s},
      {u"harness"_s, u"pi"_s},
      {u"thinking"_s, u"very high"_s},
      {u"memoryEnabled"_s, true}}},
};

class NewChatBodyTest : public ChatFormFixture, public testing::WithParamInterface<NewChatCase>
{};

TEST_P(NewChatBodyTest, CarriesTheChoicesAndTheDefaults)
{
    const NewChatCase& row = GetParam();
    // The account is replaced before the form is built, so its defaults are in place from the
    // start.
    workspace->setAccount(Record(row.account));
    auto created = form(row.project, std::nullopt);
    // The presence of the key decides, not its value: the row with defaultRurur false still
    // expects the choice to be shown.
    EXPECT_EQ(created->showsRurur(), row.account.contains(u"defaultRurur"_s));
    row.change(*created);
    EXPECT_EQ(created->chatBody(), row.body);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewChatBodyTest, testing::ValuesIn(newChatCases));

class ChatFormTest : public ChatFormFixture
{};

TEST_F(ChatFormTest, TheModeDecidesTitleButtonAndRows)
{
    // Gets both a chat and createProject; the flag wins, and the form neither shows a project row
    // nor turns into settings.
    const auto project = form(u"p1"_s, Record(storedChat()), true);
    EXPECT_EQ(project->mode(), ChatForm::Mode::newProject);
    EXPECT_EQ(project->title(), u"New project"_s);
    EXPECT_EQ(project->confirmTitle(), u"Create"_s);
    EXPECT_FALSE(project->showsProject());
    EXPECT_FALSE(project->showsRurur());

    const auto edit = settings();
    EXPECT_EQ(edit->mode(), ChatForm::Mode::settings);
    EXPECT_EQ(edit->title(), u"Chat settings"_s);
    EXPECT_EQ(edit->confirmTitle(), u"Save"_s);
    EXPECT_EQ(edit->name(), u"Trip"_s);
    EXPECT_EQ(edit->thinking(), u"high"_s);
    EXPECT_TRUE(edit->showsProject());
    EXPECT_TRUE(edit->showsRurur());
    // Settings list just the models, with m2 shown by its id. A new chat has "Account default"
    // ahead of them, as checked at the end of this test.
    EXPECT_EQ(edit->modelChoices(),
              (QList<ChatForm::Choice>{{u"Small"_s, u"m1"_s}, {u"m2"_s, u"m2"_s}}));
    EXPECT_EQ(edit->projectChoices(),
              (QList<ChatForm::Choice>{
                  {u"Personal"_s, QString()}, {u"Trips"_s, u"p1"_s}, {u"Work"_s, u"p2"_s}}));

    const auto created = form(std::nullopt, std::nullopt);
    EXPECT_EQ(created->mode(), ChatForm::Mode::newChat);
    EXPECT_EQ(created->title(), u"New chat"_s);
    EXPECT_EQ(created->modelChoices().first(), (ChatForm::Choice{u"Account default"_s, QString()}));
}

TEST_F(ChatFormTest, ReasoningOffersTheLevelsOfTheModelInEffect)
{
    auto created = form(std::nullopt, std::nullopt);
    // No model is chosen, so the levels come from m1, the default for chat mode.
    EXPECT_EQ(created->thinkingChoices(),
              (QList<ChatForm::Choice>{
                  {u"Default"_s, QString()}, {u"Low"_s, u"low"_s}, {u"High"_s, u"high"_s}}));
    // Now m2 applies. Each word is capitalized for display, so "XHIGH" reads "Xhigh", while the
    // value keeps its spelling.
    created->setChatMode(u"agent"_s);
    EXPECT_EQ(created->thinkingChoices(), (QList<ChatForm::Choice>{{u"Default"_s, QString()},
                                                                   {u"Very High"_s, u"very high"_s},
                                                                   {u"Xhigh"_s, u"XHIGH"_s}}));
    // A model that is not in the list has no known levels, which leaves only the default.
    created->setModel(u"gone"_s);
    EXPECT_EQ(created->thinkingChoices(), (QList<ChatForm::Choice>{{u"Default"_s, QString()}}));
}

TEST_F(ChatFormTest, AVodaSessionGetsVodaModelsAndNoProjectOrMemory)
{
    PartWrites::setVodaModels(*workspace, {Record({{u"id"_s, u"v-model"_s}})});
    QJsonObject chat = storedChat();
    // This key alone makes the chat a device session. It still has its projectId, yet the project
    // row must disappear.
    chat.insert(u"execution"_s, QJsonObject{{u"kind"_s, u"device"_s}});
    auto edit = settings(chat);
    EXPECT_EQ(edit->modelChoices(), (QList<ChatForm::Choice>{{u"v-model"_s, u"v-model"_s}}));
    EXPECT_FALSE(edit->showsProject());
    EXPECT_FALSE(edit->showsMemory());
    // The same call on an ordinary chat puts memoryEnabled into the body; here it must have no
    // effect.
    edit->setMemory(false);
    EXPECT_EQ(edit->chatBody(), QJsonObject());
}

TEST_F(ChatFormTest, HelpersNeedingAnUpdateSayWhy)
{
    QJsonObject chat = storedChat();
    chat.insert(u"rururNeedsUpdate"_s, true);
    auto edit = settings(chat);
    // The stored chat has rurur off, and the hint appears only once it is switched on.
    EXPECT_FALSE(edit->showsRururUpdate());
    edit->setRurur(true);
    EXPECT_TRUE(edit->showsRururUpdate());
}

TEST_F(ChatFormTest, ABlankProjectNameCannotBeCreatedAndANameIsSentUntrimmed)
{
    vudi.on(
        "POST", u"/api/projects",
        FakeReply::json(200, QJsonObject{{u"project"_s, QJsonObject{{u"id"_s, u"p3"_s},
                                                                    {u"name"_s, u" Ops "_s}}}}));
    auto project = form(std::nullopt, std::nullopt, true);
    // Null, spaces and line breaks all count as blank, although a name that passes keeps its outer
    // spaces.
    for (const QString& blank : {QString(), u"   "_s, u"\n\t"_s}) {
        project->setName(blank);
        EXPECT_FALSE(project->canConfirm());
    }
    project->setName(u" Ops "_s);
    ASSERT_TRUE(project->canConfirm());
    project->confirm();
    // confirm() turns busy at once, before any answer, and that blocks a second confirmation.
    EXPECT_TRUE(project->busy());
    EXPECT_FALSE(project->canConfirm());
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_FALSE(project->busy());
    ASSERT_TRUE(done.first().has_value());
    EXPECT_EQ(done.first()->id(), u"p3"_s);
    const QList<FakeRequest> sent = vudi.requestsTo(u"/api/projects");
    ASSERT_EQ(sent.size(), 1);
    // The instructions are sent as an empty string even though they were never set.
    EXPECT_EQ(sent.first().json(),
              (QJsonObject{{u"name"_s, u" Ops "_s}, {u"instructions"_s, u""_s}}));
}

TEST_F(ChatFormTest, AMoveAsksFirstThenSendsPersonalAsNull)
{
    vudi.on("PATCH", u"/api/chats/c1",
            FakeReply::json(200, QJsonObject{{u"chat"_s, QJsonObject{{u"id"_s, u"c1"_s}}}}));
    auto edit = settings();
    edit->setProject(QString());
    // Since the project changed, confirm() only raises the question. The request goes out when
    // move() answers it.
    edit->confirm();
    EXPECT_TRUE(edit->confirmMove());
    EXPECT_FALSE(edit->busy());
    // Gives a request sent too early the time to show up before the check that there is none.
    settle();
    EXPECT_TRUE(vudi.requests().isEmpty());

    edit->move();
    EXPECT_FALSE(edit->confirmMove());
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    const QList<FakeRequest> sent = vudi.requestsTo(u"/api/chats/c1");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, QByteArray("PATCH"));
    // The key must be present with a null value; an object without it would not compare equal.
    EXPECT_EQ(sent.first().json(), (QJsonObject{{u"projectId"_s, QJsonValue()}}));
}

TEST_F(ChatFormTest, ANewChatInItsProjectDoesNotAsk)
{
    vudi.on("POST", u"/api/chats", FakeReply::json(200, QJsonObject{{u"ok"_s, true}}));
    auto created = form(u"p1"_s, std::nullopt);
    created->confirm();
    // The project was given when the form was made, so nothing is being moved.
    EXPECT_FALSE(created->confirmMove());
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    // An answer without its chat still ends the form, with an empty record.
    ASSERT_TRUE(done.first().has_value());
    EXPECT_TRUE(done.first()->isEmpty());
    EXPECT_EQ(vudi.requestsTo(u"/api/chats").first().json().value(u"projectId"_s).toString(),
              u"p1"_s);
}

TEST_F(ChatFormTest, SavingWithoutChangesSendsAnEmptyPatch)
{
    vudi.on("PATCH", u"/api/chats/c1",
            FakeReply::json(200, QJsonObject{{u"chat"_s, storedChat()}}));
    auto edit = settings();
    edit->confirm();
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    const QList<FakeRequest> sent = vudi.requestsTo(u"/api/chats/c1");
    ASSERT_EQ(sent.size(), 1);
    // Compares the raw bytes: a save without changes still sends a request, with an empty object
    // as its body.
    EXPECT_EQ(sent.first().body, QByteArray("{}"));
    EXPECT_EQ(*done.first(), Record(storedChat()));
}

TEST_F(ChatFormTest, AChatThatMayNoLongerChangeIsReadOnlyWithoutARequest)
{
    // Both variants share the id c1 with the chat that is edited. They differ in what the chat
    // list now says about it.
    QJsonObject session = storedChat();
    session.insert(u"execution"_s,
                   QJsonObject{{u"kind"_s, u"device"_s}, {u"controllerRevision"_s, 2}});
    QJsonObject managed = storedChat();
    managed.insert(u"continuousRunId"_s, u"run-1"_s);
    const struct
    {
        const char* name;
        QList<Record> listed;
    } rows[] = {
        {"vanished", {}},
        {"managed now", {Record(managed)}},
        {"voda session out of reach", {Record(session)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        workspace->alerts().dismissError();
        // The form is handed the old chat while the list holds the newer state, or nothing. Saving
        // has to go by the list.
        PartWrites::setChats(*workspace, row.listed);
        auto edit = settings();
        edit->setName(u"Renamed"_s);
        edit->confirm();
        ASSERT_TRUE(waitUntil([&] { return !edit->busy(); }));
        EXPECT_EQ(edit->problem(), u"This conversation is now read-only."_s);
        EXPECT_EQ(workspace->alerts().error(), u"This conversation is now read-only."_s);
        // What was typed survives the refusal.
        EXPECT_EQ(edit->name(), u"Renamed"_s);
    }
    settle();
    // Checked once after the loop, so it covers all three rows.
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(ChatFormTest, AServerRefusalStaysInTheFormAndTheErrorLine)
{
    vudi.on("POST", u"/api/chats",
            FakeReply::json(422, QJsonObject{{u"message"_s, u"That model is retired."_s}}));
    auto created = form(std::nullopt, std::nullopt);
    created->setModel(u"m2"_s);
    created->confirm();
    // A refusal does not end the form, so waiting for `done` would time out.
    ASSERT_TRUE(waitUntil([&] { return created->problem().has_value(); }));
    EXPECT_EQ(created->problem(), u"That model is retired."_s);
    EXPECT_EQ(workspace->alerts().error(), u"That model is retired."_s);
    EXPECT_FALSE(created->busy());
    EXPECT_EQ(created->model(), u"m2"_s);
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(ChatFormTest, CancelHandsBackNothing)
{
    auto created = form(std::nullopt, std::nullopt);
    // The callback runs within cancel(), so no wait is needed. It passes nullopt, unlike an answer
    // without a chat, which gives an empty record.
    created->cancel();
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first(), std::nullopt);
}

} // namespace
