/*
 * Drives the form that starts a chat in one folder of a computer against a fake server, checking
 * the body it posts and how it takes the answer. A test registers a reply or keeps the fixture's
 * confirming one, builds a form, sets choices and awaits the start. It then reads the recorded
 * requests, the form's own failure and sending state, and what reached the workspace. The finished
 * chats and the session expiries belong to the fixture rather than to a form, so a loop that
 * checks them per row resets them first.
 */
#include "app/computers/StartVodaView.h"
#include "tests/app/computers/ComputersFixture.h"

namespace StartVodaViewTestLocal {

const QString sessionsPath = u"/api/voda/sessions"_s;
// Compared word for word with the form's failure, so a new wording in the form has to be repeated
// here.
const QString unconfirmed = u"The computer did not confirm this folder."_s;

// With every default the answer matches the folder that form() builds, d1 and w1, and the start
// succeeds. Passing one odd argument breaks exactly one of the checks the form makes.
QJsonObject confirming(const QString& chat = u"c9"_s, const QString& kind = u"device"_s,
                       const QString& device = u"d1"_s, const QString& folder = u"w1"_s)
{
    return QJsonObject{
        {u"chat"_s, QJsonObject{{u"id"_s, chat},
                                {u"execution"_s, QJsonObject{{u"kind"_s, kind},
                                                             {u"deviceId"_s, device},
                                                             {u"workspaceId"_s, folder}}}}}};
}

class StartVodaViewTest : public ComputersFixture
{
protected:
    // Gives every test a start that succeeds; registering another reply for the same path later
    // takes its place.
    StartVodaViewTest() { vudi.on("POST", sessionsPath, FakeReply::json(200, confirming())); }

    // The default folder has a git root, which is what makes the form offer a worktree.
    std::unique_ptr<StartVodaView> form(const char* folder = R"({"id": "w1", "deviceId": "d1",
        "displayPath": "~/app", "gitRoot": "/home/a/app"})")
    {
        return std::make_unique<StartVodaView>(request(), computer(folder));
    }

    // The body of each start the server received.
    QList<QJsonObject> bodies() const
    {
        QList<QJsonObject> sent;
        for (const FakeRequest& start : vudi.requestsTo(sessionsPath))
            sent.append(start.json());
        return sent;
    }

    // Returns the latest body the server holds, counting earlier starts in the same test, or an
    // empty object when nothing has arrived.
    QJsonObject startOnce(StartVodaView& view)
    {
        awaitTask(view.start());
        return bodies().isEmpty() ? QJsonObject() : bodies().last();
    }
};

TEST_F(StartVodaViewTest, TheBodyCarriesTheFolderTheClientAndOnlyTheChoicesMade)
{
    // The account's default is on, yet the untouched row expects no "rurur" key: a default is not
    // sent, only a choice is.
    workspace->setAccount(computer(R"({"id": "u1", "defaultRurur": true})"));
    const struct
    {
        const char* name;
        std::function<void(StartVodaView&)> choose;
        // Holds only what differs from the body built in the loop. The last row shows that a task
        // of three spaces is sent as typed, not trimmed or dropped.
        QJsonObject expected;
    } cases[] = {
        {"untouched, the account's default on", [](StartVodaView&) {}, {}},
        {"a worktree",
         [](StartVodaView& view) { view.setWorktree(true); },
         {{u"mode"_s, u"worktree"_s}}},
        {"a model", [](StartVodaView& view) { view.setModel(u"m2"_s); }, {{u"model"_s, u"m2"_s}}},
        {"the toggle on and off again",
         [](StartVodaView& view) {
             // Ending on false is still a choice, so false is sent explicitly instead of the key
             // being left out.
             view.setRurur(true);
             view.setRurur(false);
         },
         {{u"rurur"_s, false}}},
        {"a task of spaces",
         [](StartVodaView& view) { view.setObjective(u"   "_s); },
         {{u"objective"_s, u"   "_s}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<StartVodaView> view = form();
        row.choose(*view);
        // The key is read before the start, so this also requires that starting does not renew it.
        QJsonObject expected{
            {u"requestId"_s, view->key().toString(QUuid::WithoutBraces).toUpper()},
            {u"deviceId"_s, u"d1"_s},
            {u"workspaceId"_s, u"w1"_s},
            {u"mode"_s, u"direct"_s},
            {u"client"_s, QJsonObject{{u"kind"_s, u"macos"_s}, {u"id"_s, u"client-1"_s}}},
        };
        // Inserting replaces an existing key: the worktree row turns "mode" from "direct" into
        // "worktree", while the model row adds a key.
        for (auto it = row.expected.begin(); it != row.expected.end(); ++it)
            expected.insert(it.key(), it.value());
        const QJsonObject sent = startOnce(*view);
        // Whole objects are compared, so an extra key in the body fails as surely as a missing
        // one.
        EXPECT_EQ(sent, expected);
        // 32 hexadecimal digits and 4 hyphens; the braces are left off.
        EXPECT_EQ(sent.value(u"requestId"_s).toString().size(), 36);
        EXPECT_FALSE(view->sending());
    }
}

TEST_F(StartVodaViewTest, EveryChangeRenewsTheKeyAndARetryReusesIt)
{
    // A refused start leaves the form usable, which lets one form be started again and again
    // below.
    vudi.on("POST", sessionsPath, FakeReply::error(409, u"The folder is busy."_s, u"busy"_s));
    const std::unique_ptr<StartVodaView> view = form();
    const QString first = startOnce(*view).value(u"requestId"_s).toString();
    EXPECT_EQ(view->failure(), u"The folder is busy."_s);
    // Nothing changed between the two starts, so the same key goes out and both requests carry one
    // identity.
    EXPECT_EQ(startOnce(*view).value(u"requestId"_s).toString(), first);

    // Collects every key seen, so a new one must differ from all earlier ones and not just from
    // the last.
    QStringList keys{first};
    // "f" and then "fi" stand for typing: each edit of the task counts as a change of its own.
    const std::function<void()> changes[] = {
        [&] { view->setObjective(u"f"_s); }, [&] { view->setObjective(u"fi"_s); },
        [&] { view->setModel(u"m1"_s); },    [&] { view->setWorktree(true); },
        [&] { view->setRurur(false); },
    };
    for (const auto& change : changes) {
        change();
        const QString key = startOnce(*view).value(u"requestId"_s).toString();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        EXPECT_EQ(key, key.toUpper());
        keys.append(key);
    }
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(StartVodaViewTest, OnlyAnAnswerNamingThisComputerAndFolderOpensTheChat)
{
    // Each refused row but the last spoils a single part of the confirming answer; the last has no
    // chat at all.
    const struct
    {
        const char* name;
        QJsonObject answer;
        bool accepted;
    } cases[] = {
        {"confirmed", confirming(), true},
        {"another kind", confirming(u"c9"_s, u"cloud"_s), false},
        {"no chat id", confirming(QString()), false},
        {"another computer", confirming(u"c9"_s, u"device"_s, u"d2"_s), false},
        {"another folder", confirming(u"c9"_s, u"device"_s, u"d1"_s, u"w2"_s), false},
        {"no chat at all", QJsonObject{}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // An accepted chat from an earlier row would otherwise still be in the list.
        finished.clear();
        vudi.on("POST", sessionsPath, FakeReply::json(200, row.answer));
        const std::unique_ptr<StartVodaView> view = form();
        awaitTask(view->start());
        if (row.accepted) {
            ASSERT_EQ(finished.size(), 1);
            EXPECT_EQ(finished.first()->id(), u"c9"_s);
            EXPECT_EQ(view->failure(), std::nullopt);
        } else {
            EXPECT_TRUE(finished.isEmpty());
            EXPECT_EQ(view->failure(), unconfirmed);
        }
        EXPECT_FALSE(view->sending());
    }
    // A refused answer is shown by the form alone and raises no workspace alert.
    EXPECT_EQ(workspace->alerts().error(), std::nullopt);
}

TEST_F(StartVodaViewTest, AnUndeliveredFirstTaskWaitsInTheNewChatsDraft)
{
    QJsonObject answer = confirming();
    // The chat exists although its first task did not get through. So the chat opens, the text is
    // kept as its draft, and the message goes to the workspace alert because the form has done its
    // work.
    answer.insert(u"promptError"_s, QJsonObject{{u"message"_s, u"The computer is busy."_s}});
    vudi.on("POST", sessionsPath, FakeReply::json(200, answer));
    const std::unique_ptr<StartVodaView> view = form();
    view->setObjective(u"Fix the build"_s);
    awaitTask(view->start());

    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first()->id(), u"c9"_s);
    EXPECT_EQ(workspace->drafts().entries().value(u"c9"_s).text, u"Fix the build"_s);
    EXPECT_EQ(workspace->alerts().error(), u"The computer is busy."_s);
    EXPECT_EQ(view->failure(), std::nullopt);
}

TEST_F(StartVodaViewTest, OnlyA401EndsTheSession)
{
    const struct
    {
        const char* name;
        FakeReply reply;
        QString failure;
        // How often the session is expected to end: once for 401, not at all for 403 or 500.
        int expiries;
    } cases[] = {
        {"signed out", FakeReply::error(401, u"Sign in again."_s, u"auth"_s), u"Sign in again."_s,
         1},
        {"refused", FakeReply::error(403, u"Not allowed here."_s, u"forbidden"_s),
         u"Not allowed here."_s, 0},
        {"no sentence", FakeReply::json(500, QJsonObject{}), u"Request failed (HTTP 500)."_s, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        expiries = 0;
        vudi.on("POST", sessionsPath, row.reply);
        const std::unique_ptr<StartVodaView> view = form();
        awaitTask(view->start());
        EXPECT_EQ(view->failure(), row.failure);
        EXPECT_EQ(expiries, row.expiries);
        EXPECT_EQ(workspace->alerts().error(), std::nullopt);
        EXPECT_TRUE(finished.isEmpty());
    }
}

TEST_F(StartVodaViewTest, OneStartAtATimeAndTheLastFailureStaysMeanwhile)
{
    vudi.on("POST", sessionsPath, FakeReply::error(409, u"The folder is busy."_s, u"busy"_s));
    const std::unique_ptr<StartVodaView> view = form();
    awaitTask(view->start());
    // The held reply keeps the next start under way until it is released, leaving time to look at
    // the form in between.
    vudi.on("POST", sessionsPath, FakeReply::json(200, confirming()).held());

    view->startDetached();
    EXPECT_TRUE(view->sending());
    // This start has to return without waiting for the held answer, which is released only further
    // down.
    awaitTask(view->start());
    ASSERT_TRUE(vudi.waitForRequests(2));
    EXPECT_EQ(view->failure(), u"The folder is busy."_s);

    vudi.release(sessionsPath);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // One request for the refused start and one for the held start; the call made in between sent
    // none.
    EXPECT_EQ(vudi.requestsTo(sessionsPath).size(), 2);
    EXPECT_FALSE(view->sending());
}

TEST_F(StartVodaViewTest, TheChoicesFollowTheFolderTheAccountAndTheModels)
{
    // "m2" has no label, so the list shows its id instead.
    PartWrites::setVodaModels(
        *workspace, {computer(R"({"id": "m1", "label": "Fast"})"), computer(R"({"id": "m2"})")});
    const std::unique_ptr<StartVodaView> inRepository = form();
    EXPECT_TRUE(inRepository->offersWorktree());
    EXPECT_EQ(inRepository->models(),
              (QList<std::pair<QString, QString>>{
                  {u"Default"_s, QString()}, {u"Fast"_s, u"m1"_s}, {u"m2"_s, u"m2"_s}}));
    EXPECT_FALSE(inRepository->offersRurur());

    // An empty git root counts as no repository.
    const std::unique_ptr<StartVodaView> plainFolder =
        form(R"({"id": "w1", "deviceId": "d1", "gitRoot": ""})");
    EXPECT_FALSE(plainFolder->offersWorktree());

    // Having the key is enough to offer the toggle, but only a JSON true shows it as on; the text
    // "yes" does not.
    workspace->setAccount(computer(R"({"id": "u1", "defaultRurur": "yes"})"));
    EXPECT_TRUE(plainFolder->offersRurur());
    EXPECT_FALSE(plainFolder->rururShown());
    // The form already exists and follows the account until the user chooses; after
    // setRurur(false) the choice wins over the default.
    workspace->setAccount(computer(R"({"id": "u1", "defaultRurur": true})"));
    EXPECT_TRUE(plainFolder->rururShown());
    plainFolder->setRurur(false);
    EXPECT_FALSE(plainFolder->rururShown());
}

} // namespace StartVodaViewTestLocal
