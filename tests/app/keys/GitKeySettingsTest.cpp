/*
 * Tests GitKeySettings, the state behind the Git keys page: loading the list, choosing the project
 * for a new key, and creating one. The constructor registers a list with one key and a successful
 * creation; tests swap either answer, or the fixture's projects, before they act. A creation posts
 * first and reads the list afterwards, so problem() and done() may carry the results of two
 * requests. Since both go to the same path, tests tell them apart by method or by order.
 */
#include "app/keys/GitKeySettings.h"
#include "tests/app/keys/KeysFixture.h"
#include "tests/support/AsRead.h"

namespace GitKeySettingsTestLocal {

QJsonObject keyFields(const QString& id, const QString& name)
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"fingerprint"_s, u"SHA256:abc"_s}};
}

class GitKeySettingsTest : public KeysFixture
{
protected:
    GitKeySettingsTest()
    {
        answerKeys({keyFields(keyId, u"Laptop"_s)});
        vudi.on("POST", u"/api/git-keys",
                FakeReply::json(200, QJsonObject{{u"key"_s, keyFields(otherKeyId, u"New"_s)}}));
    }

    // Replaces the previous answer for the list; a request already held by the server keeps the
    // answer it was given.
    void answerKeys(const QList<QJsonObject>& keys)
    {
        QJsonArray array;
        for (const QJsonObject& key : keys)
            array.append(key);
        vudi.on("GET", u"/api/git-keys", FakeReply::json(200, QJsonObject{{u"keys"_s, array}}));
    }

    GitKeySettings page{context()};
};

TEST_F(GitKeySettingsTest, LoadsTheKeysAndShowsTheEmptyTextOnlyWhenIdle)
{
    answerKeys({});
    // Held, so the page can be looked at while its first load is under way.
    vudi.on("GET", u"/api/git-keys",
            FakeReply::json(200, QJsonObject{{u"keys"_s, QJsonArray()}}).held());
    page.reload();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    EXPECT_TRUE(page.busy());
    // The list has no keys yet in either state. Showing the empty text during the load would tell
    // a person with keys that there are none.
    EXPECT_FALSE(page.showsEmpty());
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    EXPECT_TRUE(page.showsEmpty());
}

TEST_F(GitKeySettingsTest, ARefreshAskedWhileBusyRunsOnceTheRunEnds)
{
    vudi.on("GET", u"/api/git-keys",
            FakeReply::json(200, QJsonObject{{u"keys"_s, QJsonArray()}}).held());
    page.reload();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // The key the person just made elsewhere is in the second answer, not the first.
    answerKeys({keyFields(keyId, u"Laptop"_s)});
    // Asked while the first run is still held, this must be remembered and not dropped; otherwise
    // the page would stay on the first, empty answer.
    page.reload();
    vudi.releaseAll();
    // The second request is awaited before the idle check, because the page could look idle
    // between the two runs and end the wait too early.
    ASSERT_TRUE(waitUntil([&] { return vudi.requestsTo(u"/api/git-keys"_s).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    ASSERT_EQ(page.keys().size(), 1);
    EXPECT_EQ(page.keys().first().text(u"name"_s), u"Laptop"_s);
}

TEST_F(GitKeySettingsTest, AProjectNoLongerOwnedIsNotTheOneANewKeyIsFor)
{
    const QString project = u"7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d"_s;
    projects = {Record(QJsonObject{{u"id"_s, project}, {u"role"_s, u"owner"_s}})};
    page.setProject(project);
    EXPECT_EQ(page.project(), project);
    // The person handed the project over; the reloaded list no longer offers it.
    projects = {Record(QJsonObject{{u"id"_s, project}, {u"role"_s, u"member"_s}})};
    // Nothing was set again in between, so project() must compare its choice with the present list
    // each time it is read.
    EXPECT_TRUE(page.project().isEmpty());
    page.setName(u"Deploy"_s);
    awaitTask(page.create());
    const QList<FakeRequest> posted = vudi.requestsTo(u"/api/git-keys"_s);
    // The reload goes to the same path as the creation, so the POST has to be picked out by
    // method.
    const auto post = std::find_if(posted.begin(), posted.end(), [](const FakeRequest& request) {
        return request.method == "POST";
    });
    ASSERT_NE(post, posted.end());
    // isNull() is true for an explicit null and false for a missing field, so the request must
    // name projectId and give it no project.
    EXPECT_TRUE(post->json().value(u"projectId"_s).isNull());
}

TEST_F(GitKeySettingsTest, RowsJoinPlaceAndFingerprintWhateverIsMissing)
{
    EXPECT_EQ(asRead(GitKeySettings::detail(Record(keyFields(keyId, u"A"_s)))),
              u"Personal · SHA256:abc"_s);
    // The separator stays even when there is no fingerprint to follow it. A key without a project
    // name reads as Personal, as above.
    EXPECT_EQ(asRead(GitKeySettings::detail(Record(QJsonObject{{u"projectName"_s, u"Trips"_s}}))),
              u"Trips · "_s);
}

TEST_F(GitKeySettingsTest, OffersOnlyOwnedProjectsCountingAMissingRoleAsOwner)
{
    // Just the text member takes a project out. p3 has no role and p4 has a number where text
    // belongs, and both count as owned.
    projects = {Record({{u"id"_s, u"p1"_s}, {u"role"_s, u"owner"_s}}),
                Record({{u"id"_s, u"p2"_s}, {u"role"_s, u"member"_s}}),
                Record({{u"id"_s, u"p3"_s}}), Record({{u"id"_s, u"p4"_s}, {u"role"_s, 3}})};
    QStringList offered;
    for (const Record& project : page.owned())
        offered.append(project.id());
    EXPECT_EQ(offered, (QStringList{u"p1"_s, u"p3"_s, u"p4"_s}));
}

TEST_F(GitKeySettingsTest, CreateIsEnabledByANameThatIsMoreThanSpacesAndTabs)
{
    // Spaces and tabs are stripped here but a line break is not, so "\n" enables the button.
    // create() is stricter and refuses a name of line breaks, as a later test shows.
    const struct
    {
        QString name;
        bool enabled;
    } cases[] = {{u""_s, false}, {u" \t "_s, false}, {u"\n"_s, true}, {u" a "_s, true}};
    for (const auto& entry : cases) {
        page.setName(entry.name);
        EXPECT_EQ(page.canCreate(), entry.enabled) << entry.name.toStdString();
    }
}

TEST_F(GitKeySettingsTest, ACreationClearsTheNameKeepsTheProjectAndReloads)
{
    // The project has no role and so counts as owned; otherwise the choice of p1 would not hold.
    projects = {Record({{u"id"_s, u"p1"_s}, {u"name"_s, u"Trips"_s}})};
    page.setName(u" Deploy "_s);
    page.setProject(u"p1"_s);
    awaitTask(page.create());

    // The creation comes first and the reload second. In the other order the list would lack the
    // new key.
    ASSERT_EQ(sent(u"/api/git-keys").size(), 2);
    const FakeRequest post = sent(u"/api/git-keys").at(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.json(), (QJsonObject{{u"name"_s, u"Deploy"_s}, {u"projectId"_s, u"p1"_s}}));
    EXPECT_EQ(sent(u"/api/git-keys").at(1).method, "GET");
    // The name is used up, while the project stays chosen so that another key can be made for it.
    EXPECT_EQ(page.name(), QString());
    EXPECT_EQ(page.project(), u"p1"_s);
    EXPECT_EQ(page.done(), u"Key created. Add its public key to your Git host."_s);
    EXPECT_EQ(page.problem(), std::nullopt);
    EXPECT_EQ(page.keys().size(), 1);
}

TEST_F(GitKeySettingsTest, ARefusedCreationKeepsTheNameAndItsSentenceOverAFailedReload)
{
    // The reload fails on purpose: its "Down" must not replace the sentence that says why the name
    // was refused.
    vudi.on("GET", u"/api/git-keys", FakeReply::error(500, u"Down"_s, u"down"_s));
    page.setName(u"\n\n"_s);
    awaitTask(page.create());
    EXPECT_TRUE(writes().isEmpty());
    // The single request is the reading of the list, which happens even though no creation was
    // sent.
    EXPECT_EQ(sent(u"/api/git-keys").size(), 1);
    EXPECT_EQ(page.problem(), u"Name the key (up to 80 characters)."_s);
    EXPECT_EQ(page.name(), u"\n\n"_s);
}

TEST_F(GitKeySettingsTest, AFailedReloadAfterACreationShowsBesideTheDoneLine)
{
    page.setName(u"Deploy"_s);
    // Here the creation works and the reload does not. The person must learn both, so the success
    // line stays and the failure goes beside it.
    vudi.on("GET", u"/api/git-keys", FakeReply::error(500, u"Down"_s, u"down"_s));
    awaitTask(page.create());
    EXPECT_EQ(page.done(), u"Key created. Add its public key to your Git host."_s);
    EXPECT_EQ(page.problem(), u"Down"_s);
}

} // namespace GitKeySettingsTestLocal
