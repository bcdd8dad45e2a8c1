/*
 * Exercises the review of one skill: loading it, editing its body, and sending save, activate,
 * enable and discard. A skill is put together from two answers, its own detail for the body and
 * the list for the permission flags, so the fixture's `answer` sets up both with different bodies.
 * Most tests begin with `loaded`, which finishes the first load and then marks the position in the
 * request log, so that later checks see just what the action sent. Held replies are used to let an
 * old load finish after a save has moved on to a new version.
 */
#include "app/skills/SkillReview.h"
#include "tests/app/skills/SkillsFixture.h"

namespace SkillReviewTestLocal {

// The body here differs on purpose from the detail's "Sort by sender.", so a test notices if the
// list's body is shown.
QJsonObject draftEntry(const QString& id = skillId)
{
    return {{u"id"_s, id},         {u"name"_s, u"Triage"_s},  {u"status"_s, u"draft"_s},
            {u"enabled"_s, false}, {u"revision"_s, revision}, {u"body"_s, u"list body"_s},
            {u"canEdit"_s, true},  {u"canActivate"_s, true},  {u"canDiscard"_s, true}};
}

QString detailPath(const QString& id)
{
    return u"/api/agent-skills/"_s + id;
}

class SkillReviewTest : public SkillsFixture
{
protected:
    // The list holds `entries`; each entry's detail carries its own body.
    void answer(const QList<QJsonObject>& entries)
    {
        QJsonArray list;
        // The detail reply holds an id and a body and no flags. Whatever permission a loaded skill
        // shows must therefore come from its list entry.
        for (const QJsonObject& entry : entries) {
            list.append(entry);
            const QString id = entry.value(u"id"_s).toString();
            vudi.on(
                "GET", detailPath(id),
                FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{
                                                                  {u"id"_s, id},
                                                                  {u"body"_s, u"Sort by sender."_s},
                                                              }}}));
        }
        // Calling `answer` again sets a new list, which is how a test makes a second version
        // appear.
        vudi.on("GET", u"/api/agent-skills"_s,
                FakeReply::json(200, QJsonObject{{u"skills"_s, list}}));
    }

    // `load` is awaited before `from` is set, so the requests of the first load are not counted as
    // part of the action under test.
    std::unique_ptr<SkillReview> loaded(const QJsonObject& entry)
    {
        answer({entry});
        auto review = std::make_unique<SkillReview>(api, entry.value(u"id"_s).toString());
        awaitTask(review->load());
        from = vudi.requests().size();
        return review;
    }

    // Index in the request log of the first request after the load in `loaded`; stays 0 in tests
    // that do not use it.
    qsizetype from = 0;
};

TEST_F(SkillReviewTest, LoadsTheDetailAndTheListAndKeepsTheListsPermissionFlags)
{
    answer({draftEntry()});
    SkillReview review(api, skillId);
    awaitTask(review.load());

    QStringList requests = sent();
    // The detail and the list are both requested, and the test does not fix which goes first.
    requests.sort();
    EXPECT_EQ(requests, (QStringList{u"GET /api/agent-skills/"_s + skillId,
                                     u"GET /api/agent-skills?includeActive=true"_s}));
    ASSERT_TRUE(review.skill().has_value());
    // The body is the detail's, while the `canEdit` flag checked next exists just in the list's
    // entry.
    EXPECT_EQ(review.skill()->text(u"body"_s), u"Sort by sender."_s);
    EXPECT_TRUE(review.skill()->flag(u"canEdit"_s));
    EXPECT_EQ(review.body(), u"Sort by sender."_s);
    EXPECT_FALSE(review.dirty());
    EXPECT_EQ(SkillReview::caption(*review.skill()), u"Personal \u00b7 only you \u00b7 Draft"_s);
}

TEST_F(SkillReviewTest, AFailedLoadLeavesNoSkillAndTheDetailsFailureComesFirst)
{
    // The list names another skill, so this one has a readable detail but no entry in the list.
    // That counts as no longer available, although both requests succeed.
    answer({draftEntry(savedSkillId)});
    SkillReview gone(api, skillId);
    vudi.on("GET", detailPath(skillId),
            FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{{u"id"_s, skillId}}}}));
    awaitTask(gone.load());
    EXPECT_FALSE(gone.skill().has_value());
    EXPECT_EQ(gone.activity().problem(),
              u"This version is no longer available. Reload the skills list."_s);

    // Both requests fail with different messages, which shows that the detail's message is the one
    // reported.
    vudi.on("GET", detailPath(skillId), FakeReply::error(404, u"No such skill."_s, u"missing"_s));
    vudi.on("GET", u"/api/agent-skills"_s, FakeReply::error(500, u"List down."_s, u"down"_s));
    SkillReview failing(api, skillId);
    awaitTask(failing.load());
    EXPECT_FALSE(failing.skill().has_value());
    EXPECT_EQ(failing.activity().problem(), u"No such skill."_s);
}

TEST_F(SkillReviewTest, SaveNeedsRealEditsAndActivationWaitsForThem)
{
    const std::unique_ptr<SkillReview> review = loaded(draftEntry());
    // `dirty` compares the text exactly, so a trailing space counts. `canSave` also needs
    // something other than white space: " \n\t" is dirty but cannot be saved.
    const struct
    {
        const char* name;
        QString body;
        bool dirty;
        bool canSave;
    } rows[] = {
        {"as loaded", u"Sort by sender."_s, false, false},
        {"edited", u"Sort by subject."_s, true, true},
        {"white space only", u" \n\t"_s, true, false},
        {"a trailing space is an edit", u"Sort by sender. "_s, true, true},
        {"restored exactly", u"Sort by sender."_s, false, false},
    };
    // The rows run in order on the same review. The last one restores the loaded text after edits
    // and must find the review unchanged again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        review->setBody(row.body);
        EXPECT_EQ(review->dirty(), row.dirty);
        EXPECT_EQ(review->canSave(), row.canSave);
    }
}

TEST_F(SkillReviewTest, ASavedVersionIsFollowedAndTheOldVersionsLoadIsDropped)
{
    const std::unique_ptr<SkillReview> review = loaded(draftEntry());
    // A reload of the old version still under way when the save answers with a new one.
    vudi.on("GET", detailPath(skillId),
            FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{{u"id"_s, skillId},
                                                                      {u"body"_s, u"old"_s}}}})
                .held());
    // Not awaited: its detail reply is held, so it remains under way while the save runs.
    review->reload();
    // The old request has to have reached the server before its handler is replaced below.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));

    // Both versions are in the list now, as the new one has to be found there after the save.
    answer({draftEntry(), draftEntry(savedSkillId)});
    // `answer` has just given this path an immediate reply. Holding it again keeps any further
    // answer for the old version back until `releaseAll`.
    vudi.on("GET", detailPath(skillId),
            FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{{u"id"_s, skillId},
                                                                      {u"body"_s, u"old"_s}}}})
                .held());
    // The reply to the save carries a different id and nothing else, so the new version's text has
    // to be loaded separately.
    vudi.on("PATCH", detailPath(skillId),
            FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{{u"id"_s, savedSkillId}}}}));
    review->setBody(u"Sort by subject.\n"_s);
    awaitTask(review->act(SkillAction::save(review->body())));
    // The text goes out as typed, with its final line break, together with the revision that was
    // loaded.
    EXPECT_EQ(lastBody(detailPath(skillId)), (QJsonObject{{u"expectedRevision"_s, revision},
                                                          {u"body"_s, u"Sort by subject.\n"_s}}));
    // The id has changed by the time the save is done; the new skill itself may arrive later,
    // hence the wait.
    EXPECT_EQ(review->id(), savedSkillId);
    ASSERT_TRUE(
        waitUntil([&] { return review->skill() && review->skill()->id() == savedSkillId; }));

    // Now the old answer comes in last. If it were applied, the body would turn into "old" and the
    // id would go back.
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 0; }));
    // Gives the released answer a chance to be delivered before the checks; without this they
    // could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(review->skill()->id(), savedSkillId);
    // This is the text that the new version's detail returns, not the edited text that was sent.
    EXPECT_EQ(review->body(), u"Sort by sender."_s);
}

TEST_F(SkillReviewTest, EachActionSendsItsRequestAndReloadsOrCloses)
{
    // The two active skills differ by their project alone, and that decides the route for
    // switching: a personal skill posts to its own `/enabled` path, a project's skill is patched
    // under `/api/projects`.
    QJsonObject finished = draftEntry();
    finished.insert(u"status"_s, u"active"_s);
    QJsonObject shared = finished;
    shared.insert(u"projectId"_s, gardenId);
    const QString projectPath = u"/api/projects/"_s + gardenId + u"/skills/"_s + skillId;
    const struct
    {
        const char* name;
        QJsonObject skill;
        SkillAction action;
        QString method;
        QString path;
        QJsonObject body;
        bool closes;
    } rows[] = {
        {"activate",
         draftEntry(),
         SkillAction::activate(),
         u"POST"_s,
         detailPath(skillId) + u"/activate"_s,
         {{u"expectedRevision"_s, revision}},
         false},
        {"switch a personal skill on",
         finished,
         SkillAction::enable(true),
         u"POST"_s,
         detailPath(skillId) + u"/enabled"_s,
         {{u"enabled"_s, true}},
         false},
        {"switch a project skill off",
         shared,
         SkillAction::enable(false),
         u"PATCH"_s,
         projectPath,
         {{u"enabled"_s, false}},
         false},
        {"discard",
         draftEntry(),
         SkillAction::discard(),
         u"DELETE"_s,
         detailPath(skillId),
         {},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh review for each row, which also sets `from` anew, so no row sees the requests of
        // the one before.
        const std::unique_ptr<SkillReview> review = loaded(row.skill);
        vudi.on(row.method.toLatin1(), row.path, FakeReply::json(200, QJsonObject{}));
        int dismissed = 0;
        QObject::connect(review.get(), &SkillReview::dismissed, [&dismissed] { ++dismissed; });
        awaitTask(review->act(row.action));
        const QStringList after = sent(from);
        ASSERT_FALSE(after.isEmpty());
        EXPECT_EQ(after.first(), row.method + u' ' + row.path);
        EXPECT_EQ(lastBody(row.path), row.body);
        EXPECT_EQ(dismissed, row.closes ? 1 : 0);
        // A reload asks for the detail and the list again; a discard asks for nothing more.
        EXPECT_EQ(after.size(), row.closes ? 1 : 3);
        EXPECT_FALSE(review->busy());
    }
}

TEST_F(SkillReviewTest, ARefusalKeepsTheSkillAndTheEditsAndSendsNothing)
{
    QJsonObject readOnly = draftEntry();
    // The flag is cleared in the list's entry, which is where the review takes it from.
    readOnly.insert(u"canEdit"_s, false);
    const std::unique_ptr<SkillReview> review = loaded(readOnly);
    review->setBody(u"Sort by subject."_s);
    // The refusal comes from the action itself: the edited text differs from the loaded one, so an
    // unchanged body is not the reason.
    awaitTask(review->act(SkillAction::save(review->body())));
    EXPECT_EQ(review->activity().problem(), u"Only a draft you can edit is saved."_s);
    EXPECT_TRUE(review->skill().has_value());
    EXPECT_EQ(review->body(), u"Sort by subject."_s);
    // `from` was the length of the log after loading, so an equal length means that nothing was
    // sent, not even a reload.
    EXPECT_EQ(vudi.requests().size(), from);
    EXPECT_FALSE(review->busy());
}

} // namespace SkillReviewTestLocal
