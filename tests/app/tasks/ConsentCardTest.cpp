/*
 * Checks the words a ConsentCard shows, the choices it offers and the decisions it posts. A card
 * is built from a waiting task and a consent package, which together pick its mode; names come
 * from the workspace and may arrive after the card exists. Most decisions pass through a dialog
 * that confirm() sends and dismiss() drops, while allow() and declineMessage() act at once.
 * Posting is asynchronous, so a test has to wait for the card to settle before it reads the
 * recorded bodies or the count of callback runs.
 */
#include "app/tasks/ConsentCard.h"
#include "tests/app/tasks/TasksFixture.h"
#include "tests/support/AsRead.h"

namespace ConsentCardTestLocal {

// Finishes at once, giving the card's callback a task to return without any real reload.
QCoro::Task<void> reloaded()
{
    co_return;
}

class ConsentCardTest : public TasksFixture
{
protected:
    static Record waitingTask(const QJsonObject& fields = {})
    {
        QJsonObject task = taskFields(
            {{u"state"_s, u"waiting"_s}, {u"reason"_s, u"consent"_s}, {u"projectId"_s, projectId}});
        // Inserting replaces a field that is already there, so a caller can override a default
        // such as the waiting state as well as add fields.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            task.insert(it.key(), it.value());
        return Record(task);
    }

    static ConsentPackage package(const QJsonObject& reference = {})
    {
        // The result is dereferenced unchecked, so the given fields must still leave an event that
        // yields a package.
        return *ConsentPackage::fromEvents({Record(consentEvent(1, reference))});
    }

    std::unique_ptr<ConsentCard> makeCard(const Record& task, const ConsentPackage& shown)
    {
        // Counts when the card calls back, not when the returned task is awaited.
        return std::make_unique<ConsentCard>(request(), task, shown, [this] {
            ++decisions;
            return reloaded();
        });
    }

    QString consentPath() const { return u"/api/agent-tasks/"_s + taskId + u"/consent"_s; }

    QList<QJsonObject> decisionsSent() const
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest& request : sent("POST", consentPath()))
            bodies.append(request.json());
        return bodies;
    }

    // A failed assertion here ends only this helper, and the calling test carries on with its next
    // line.
    void settleCard(const ConsentCard& card)
    {
        ASSERT_TRUE(waitUntil([&] { return !card.busy(); }));
    }

    int decisions = 0;
};

// Covers three policies: ask, none and allow. Atlas and Borealis count as pending, so a missing
// policy is treated like ask, while Cirrus is already allowed and is left out of the names.
const QJsonObject devicePermissions = object(R"({"package":{"projectPermissions":[
    {"name":"Atlas","projectId":"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a","policy":"ask","revision":2},
    {"name":"Borealis","projectId":"1b2c3d4e-5f60-4718-8293-a4b5c6d7e8f9","revision":5},
    {"name":"Cirrus","projectId":"2c3d4e5f-6071-4829-93a4-b5c6d7e8f9a0","policy":"allow"}]}})");

TEST_F(ConsentCardTest, ProjectModeNamesTheProjectOrFallsBack)
{
    auto card = makeCard(waitingTask(), package());
    EXPECT_EQ(card->mode(), ConsentCard::Mode::Project);
    EXPECT_EQ(card->header(), u"Send this task to the project?"_s);
    EXPECT_EQ(card->allowLabel(), u"Send this task"_s);
    // Offered and enabled are separate: the choice is visible from the start but cannot be used
    // until the project's name is known.
    EXPECT_TRUE(card->offers(Decision::alwaysProject(0)));
    EXPECT_EQ(card->alwaysProjectLabel(), u"Always allow for the project…"_s);
    EXPECT_FALSE(card->alwaysProjectEnabled());

    // The same card picks up the name, so its words are worked out on each call and not stored at
    // construction.
    PartWrites::setProjects(*workspace,
                            {Record(QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"Atlas"_s}})});
    EXPECT_EQ(card->header(), u"Send this task to Atlas?"_s);
    EXPECT_EQ(card->alwaysProjectLabel(), u"Always allow for Atlas…"_s);
    EXPECT_TRUE(card->alwaysProjectEnabled());
    EXPECT_EQ(card->digestLine(), u"Package ab12cd34ef56"_s);
}

// One reason, personal, is the only set that qualifies. A second reason beside it or an empty list
// withdraws the choice.
TEST_F(ConsentCardTest, RememberingForTheProjectNeedsExactlyThePersonalReason)
{
    const std::vector<std::pair<QJsonArray, bool>> cases{
        {QJsonArray{u"personal"_s}, true},
        {QJsonArray{u"personal"_s, u"secret"_s}, false},
        {QJsonArray{}, false},
    };
    for (const auto& [reasons, offered] : cases) {
        auto card = makeCard(waitingTask(), package({{u"reasons"_s, reasons}}));
        EXPECT_EQ(card->offers(Decision::alwaysProject(0)), offered);
    }
}

TEST_F(ConsentCardTest, DeviceModeNamesTheComputerAndFolderOrFallsBack)
{
    const Record task = waitingTask(
        {{u"destination"_s, u"device_voda"_s},
         {u"target"_s, QJsonObject{{u"deviceId"_s, deviceId}, {u"workspaceId"_s, folderId}}}});
    auto card = makeCard(task, package(devicePermissions));
    EXPECT_EQ(card->mode(), ConsentCard::Mode::Device);
    EXPECT_EQ(card->header(), u"Allow this task on the computer?"_s);
    EXPECT_EQ(card->introduction(),
              u"This task will run in the registered folder on the computer. The context shown "
              "below goes to that computer."_s);
    EXPECT_TRUE(card->showsProjects());
    EXPECT_EQ(card->pendingNames(), u"Atlas, Borealis"_s);
    EXPECT_TRUE(card->offers(Decision::allowProjects()));
    EXPECT_FALSE(card->offers(Decision::alwaysProject(0)));
    // Neither the computer nor the folder is known to the workspace yet, so a lasting permission
    // could not say what it applies to.
    EXPECT_FALSE(card->allowProjectsEnabled());

    PartWrites::setDevices(*workspace,
                           {Record(QJsonObject{{u"id"_s, deviceId}, {u"name"_s, u"Studio"_s}})});
    PartWrites::setFolders(*workspace,
                           {Record(QJsonObject{{u"id"_s, folderId}, {u"name"_s, u"site"_s}})});
    EXPECT_TRUE(card->allowProjectsEnabled());
    const ConsentCard::Words words = card->words(Decision::allowProjects(), card->package());
    EXPECT_EQ(words.title, u"Always allow these projects in site on Studio?"_s);
    EXPECT_EQ(words.message, u"Tavro may include context from Atlas, Borealis in tasks it runs in "
                             "site without asking. You can change this in Voda permissions."_s);

    // The same task with a package that lists no projects has nothing to remember, so the choice
    // disappears.
    auto bare = makeCard(task, package());
    EXPECT_FALSE(bare->showsProjects());
    EXPECT_FALSE(bare->offers(Decision::allowProjects()));
}

// The destination alone would suggest device mode; the message in the package is what switches the
// card to message mode. Declining here posts without opening a dialog, and the accepted decision
// runs the callback once.
TEST_F(ConsentCardTest, MessageModeSendsOrDeclinesAtOnce)
{
    vudi.on("POST", consentPath(), FakeReply::json(200, QJsonObject{}));
    auto card = makeCard(waitingTask({{u"destination"_s, u"device_voda"_s}}),
                         package({{u"message"_s, u"Deploy now"_s}}));
    EXPECT_EQ(card->mode(), ConsentCard::Mode::Message);
    EXPECT_EQ(card->header(), u"Send this message to the job on the computer?"_s);
    EXPECT_EQ(card->allowLabel(), u"Send message"_s);
    EXPECT_FALSE(card->showsProjects());
    EXPECT_FALSE(card->offers(Decision::allowProjects()));
    EXPECT_FALSE(card->offers(Decision::alwaysProject(0)));

    card->declineMessage();
    settleCard(*card);
    ASSERT_EQ(decisionsSent().size(), 1);
    EXPECT_EQ(decisionsSent().first().value(u"decision"_s), u"decline"_s);
    EXPECT_EQ(decisions, 1);
}

TEST_F(ConsentCardTest, DeclineSendsOnlyFromTheDialog)
{
    vudi.on("POST", consentPath(), FakeReply::json(200, QJsonObject{}));
    auto card = makeCard(waitingTask(), package());
    card->askDecline();
    ASSERT_TRUE(card->asking());
    const ConsentCard::Words words = card->words(card->asking()->decision, card->package());
    EXPECT_EQ(asRead(words.title), u"Decline “Tidy the docs”?"_s);
    EXPECT_EQ(words.message,
              u"Nothing is shared and the task is cancelled. What it already did stays."_s);
    card->dismiss();
    // Gives a wrongly sent request time to show up before the list is checked for being empty.
    settle();
    EXPECT_TRUE(decisionsSent().isEmpty());

    card->askDecline();
    // The key has to be read before confirm(), because an accepted decision gives the card a new
    // one.
    const QString key = card->key();
    card->confirm();
    // The dialog closes as soon as the decision is confirmed, without waiting for the server's
    // reply.
    EXPECT_FALSE(card->asking());
    settleCard(*card);
    ASSERT_EQ(decisionsSent().size(), 1);
    EXPECT_EQ(decisionsSent().first(),
              (QJsonObject{
                  {u"decision"_s, u"decline"_s}, {u"digest"_s, digest}, {u"requestKey"_s, key}}));
    EXPECT_NE(card->key(), key);
}

// Only the consent_stale code runs the callback; any other refusal just shows its message. In both
// cases the key survives, so a second try carries the same requestKey as the first.
TEST_F(ConsentCardTest, AStaleRefusalReloadsThePageAndKeepsTheKey)
{
    struct Case
    {
        const char* code;
        int reloads;
    };
    for (const Case row : {Case{"consent_stale", 1}, Case{"other", 0}}) {
        SCOPED_TRACE(row.code);
        // The rows share one fixture. Without clearing the requests and the count, the second row
        // would also see the first row's two posts.
        forgetRequests();
        decisions = 0;
        vudi.on("POST", consentPath(),
                FakeReply::error(409, u"The package changed."_s, QString::fromLatin1(row.code)));
        auto card = makeCard(waitingTask(), package());
        const QString key = card->key();
        card->allow();
        settleCard(*card);
        EXPECT_EQ(card->problem(), u"The package changed."_s);
        // Checked before the second allow(), which is refused as well and could raise the count
        // again.
        EXPECT_EQ(decisions, row.reloads);
        card->allow();
        settleCard(*card);
        const QList<QJsonObject> bodies = decisionsSent();
        ASSERT_EQ(bodies.size(), 2);
        EXPECT_EQ(bodies[0].value(u"requestKey"_s), key);
        EXPECT_EQ(bodies[1].value(u"requestKey"_s), key);
    }
}

// The task is running, not waiting, so the card refuses by itself: it sets a problem, sends no
// request and leaves the callback alone. No reply is registered because none is needed.
TEST_F(ConsentCardTest, ARefusedDecisionSendsNothing)
{
    auto card = makeCard(waitingTask({{u"state"_s, u"running"_s}}), package());
    card->allow();
    settleCard(*card);
    EXPECT_EQ(card->problem(), u"This task no longer waits for your decision."_s);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(decisions, 0);
}

// prepareAlways() reads the project's rules first, and the revision it finds travels with the
// decision as expectedRevision. Only the project-level rule counts, so the first case sends 4 and
// not the organisation's 9. With no rule, or when the read fails, it sends 0, and the dialog still
// opens without showing a problem.
TEST_F(ConsentCardTest, AlwaysForTheProjectCarriesTheRuleRevision)
{
    // The project needs a name first, since the choice is disabled without one and the dialog
    // title uses it.
    PartWrites::setProjects(*workspace,
                            {Record(QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"Atlas"_s}})});
    // Registered once for all cases, as forgetRequests() clears what was received but not the
    // replies.
    vudi.on("POST", consentPath(), FakeReply::json(200, QJsonObject{}));
    const QString rulesPath = u"/api/reach/projects/"_s + projectId;
    const std::vector<std::pair<FakeReply, qint64>> cases{
        {FakeReply::json(200, object(R"({"rules":[
            {"capability":"personal_share","level":"org","revision":9},
            {"capability":"personal_share","level":"project","revision":4}]})")),
         4},
        {FakeReply::json(200, object(R"({"rules":[]})")), 0},
        {FakeReply::error(500, u"Down."_s, u"x"_s), 0},
    };
    for (const auto& [reply, revision] : cases) {
        SCOPED_TRACE(revision);
        forgetRequests();
        vudi.on("GET", rulesPath, reply);
        auto card = makeCard(waitingTask(), package());
        card->prepareAlways();
        settleCard(*card);
        ASSERT_TRUE(card->asking());
        EXPECT_FALSE(card->problem());
        const ConsentCard::Words words = card->words(card->asking()->decision, card->package());
        EXPECT_EQ(words.title, u"Always allow for Atlas?"_s);
        card->confirm();
        settleCard(*card);
        ASSERT_EQ(decisionsSent().size(), 1);
        EXPECT_EQ(decisionsSent().first().value(u"rememberPersonal"_s).toObject(),
                  (QJsonObject{{u"expectedRevision"_s, revision}, {u"confirmed"_s, true}}));
    }
}

// The name is the title, else the locator, else the word Source. Any projectId makes it Project
// instead of Personal, and a missing status reads as Current. Other statuses are split at
// underscores and capitalised, so out_of_date becomes Out Of Date.
TEST_F(ConsentCardTest, SourceLines)
{
    const std::vector<std::pair<const char*, QString>> cases{
        {R"({})", u"Source · Personal · Current"_s},
        {R"({"locator":"notes.md","projectId":"p","status":"out_of_date"})",
         u"notes.md · Project · Out Of Date"_s},
        {R"({"title":"Plan","locator":"x"})", u"Plan · Personal · Current"_s},
    };
    for (const auto& [source, line] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(asRead(ConsentCard::sourceLine(Record(object(source)))), line);
    }
}

} // namespace ConsentCardTestLocal
