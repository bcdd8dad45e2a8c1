/*
 * Tests GitKeyView, the page of a single Git key: its connections, its fallback texts, copying and
 * deletion. The page starts from the record it is given and takes only the connections from the
 * list that load() fetches. Deletion runs in a fixed order: the DELETE, then the changed callback,
 * which is awaited, then the leave callback. The fixture writes both callbacks into steps, and a
 * test can stop the first one with heldReload to look at the page in between.
 */
#include "app/keys/GitKeyView.h"
#include "app/kit/Words.h"
#include "client/async/Wakeup.h"
#include "tests/app/keys/KeysFixture.h"

namespace GitKeyViewTestLocal {

QJsonObject shownKey(bool canManage = true)
{
    return {{u"id"_s, keyId},
            {u"name"_s, u"Laptop"_s},
            {u"publicKey"_s, u"ssh-ed25519 AAAAC3 laptop"_s},
            {u"canManage"_s, canManage}};
}

class GitKeyViewTest : public KeysFixture
{
protected:
    GitKeyViewTest()
    {
        // No port is given, so the address has to fill in 22.
        const QJsonArray connections{QJsonObject{{u"id"_s, connectionId},
                                                 {u"alias"_s, u"prod"_s},
                                                 {u"user"_s, u"deploy"_s},
                                                 {u"host"_s, u"example.org"_s}}};
        // Another key comes first, so the page must search by id and not take the first entry. The
        // name differs from the one in shownKey(), which reveals which record the page is showing.
        vudi.on("GET", u"/api/git-keys",
                FakeReply::json(
                    200, QJsonObject{{u"keys"_s,
                                      QJsonArray{QJsonObject{{u"id"_s, otherKeyId}},
                                                 QJsonObject{{u"id"_s, keyId},
                                                             {u"name"_s, u"Renamed"_s},
                                                             {u"connections"_s, connections}}}}}));
        vudi.on("DELETE", u"/api/git-keys/"_s + keyId, FakeReply::json(200, QJsonObject()));
    }

    std::unique_ptr<GitKeyView> view(QJsonObject key = shownKey())
    {
        return std::make_unique<GitKeyView>(
            context(), Record(key),
            [this]() -> QCoro::Task<void> {
                steps.append(u"changed"_s);
                // The list's reload, which the page waits for before it leaves.
                if (const std::shared_ptr<Wakeup> reloading = heldReload)
                    co_await reloading->wait();
            },
            [this] { steps.append(u"leave"_s); });
    }

    QStringList steps;
    // Null unless a test sets it, in which case the changed callback waits until it is fired.
    std::shared_ptr<Wakeup> heldReload;
};

TEST_F(GitKeyViewTest, ShowsItsOwnKeyWithTheConnectionsOfTheReloadedOne)
{
    const auto page = view();
    awaitTask(page->load());
    ASSERT_EQ(page->connections().size(), 1);
    EXPECT_EQ(GitKeyView::address(page->connections().at(0)), u"deploy@example.org:22"_s);
    // The list says Renamed, yet the page keeps the name it was opened with.
    EXPECT_EQ(page->key().text(u"name"_s), u"Laptop"_s);
}

TEST_F(GitKeyViewTest, AKeyGoneFromTheListLeavesNoConnections)
{
    QJsonObject key = shownKey();
    // A well-formed id that is not in the list, as when the key was deleted elsewhere.
    key.insert(u"id"_s, u"3e2d1c0b-aaaa-4bbb-8ccc-ddddeeeeffff"_s);
    const auto page = view(key);
    awaitTask(page->load());
    EXPECT_TRUE(page->connections().isEmpty());
}

TEST_F(GitKeyViewTest, ValuesFallBackWhenTheKeyLacksThem)
{
    // A date that cannot be parsed is shown as it came, so "yesterday" stays "yesterday", while a
    // proper timestamp goes through Words::date(). No project means the key serves the private
    // chats.
    const struct
    {
        QJsonObject extra;
        QString usedIn;
        QString lastUsed;
    } cases[] = {
        {{}, u"My private chats"_s, u"Never"_s},
        {{{u"projectName"_s, u"Trips"_s}, {u"lastUsedAt"_s, u"yesterday"_s}},
         u"Trips"_s,
         u"yesterday"_s},
        {{{u"lastUsedAt"_s, u"2026-03-01T10:00:00Z"_s}},
         u"My private chats"_s,
         Words::date(u"2026-03-01T10:00:00Z"_s)},
    };
    for (const auto& entry : cases) {
        QJsonObject key = shownKey();
        for (auto field = entry.extra.begin(); field != entry.extra.end(); ++field)
            key.insert(field.key(), field.value());
        // load() is not called, so these texts come from the given record alone.
        const auto page = view(key);
        EXPECT_EQ(page->usedIn(), entry.usedIn);
        EXPECT_EQ(page->lastUsed(), entry.lastUsed);
    }
    EXPECT_EQ(GitKeyView::address(
                  Record({{u"user"_s, u"git"_s}, {u"host"_s, u"h"_s}, {u"port"_s, 2222}})),
              u"git@h:2222"_s);
    // A port that is not a number falls back to 22, and a missing user or host leaves its place
    // empty.
    EXPECT_EQ(GitKeyView::address(Record({{u"port"_s, u"x"_s}})), u"@:22"_s);
}

TEST_F(GitKeyViewTest, CopyingPutsThePublicKeyOnTheClipboardWithoutARequest)
{
    const auto page = view();
    page->copyPublicKey();
    EXPECT_EQ(copied, QStringList{u"ssh-ed25519 AAAAC3 laptop"_s});
    EXPECT_EQ(page->done(), u"Copied"_s);
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(GitKeyViewTest, ADeletionReloadsTheListBeforeLeaving)
{
    const auto page = view();
    awaitTask(page->remove());
    EXPECT_EQ(writes(), QStringList{u"DELETE /api/git-keys/"_s + keyId});
    // The order matters: the list is brought up to date before the page leaves, so the person does
    // not return to a list with the deleted key.
    EXPECT_EQ(steps, (QStringList{u"changed"_s, u"leave"_s}));
    EXPECT_EQ(page->deleteTitle(), u"Delete Laptop?"_s);
}

TEST_F(GitKeyViewTest, ARefusedOrFailedDeletionStaysWithoutReloading)
{
    // Without canManage the page refuses by itself and sends nothing; the second half lets the
    // server refuse instead.
    const auto refused = view(shownKey(false));
    awaitTask(refused->remove());
    EXPECT_EQ(refused->problem(), u"Only the project owner can delete this key."_s);
    EXPECT_TRUE(writes().isEmpty());

    vudi.on("DELETE", u"/api/git-keys/"_s + keyId, FakeReply::error(409, u"In use"_s, u"busy"_s));
    const auto failed = view();
    awaitTask(failed->remove());
    EXPECT_EQ(failed->problem(), u"In use"_s);
    // Covers both pages, since they share this list: neither reloaded nor left.
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(GitKeyViewTest, ASecondPressWhileTheListReloadsSendsNoSecondDelete)
{
    heldReload = std::make_shared<Wakeup>();
    const auto page = view();
    page->startDelete();
    // Once this step is recorded the DELETE is done and the callback is waiting, which is the gap
    // the second press must fall into.
    ASSERT_TRUE(waitUntil([&] { return steps == QStringList{u"changed"_s}; }));
    EXPECT_TRUE(page->gone());
    page->startDelete();
    heldReload->fire();
    // Checked straight after fire() with no further wait, so the rest of the deletion has to run
    // within that call. A single leave also shows that the second press started no run of its own.
    EXPECT_EQ(steps, (QStringList{u"changed"_s, u"leave"_s}));
    EXPECT_EQ(writes(), QStringList{u"DELETE /api/git-keys/"_s + keyId});
}

} // namespace GitKeyViewTestLocal
