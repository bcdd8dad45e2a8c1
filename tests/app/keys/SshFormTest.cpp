/*
 * Drives SshForm against a fake server through its whole life: defaults, edits, host check, save
 * and removal. The fixture registers successful answers for each route, and form() builds a form
 * whose two callbacks write "saved" and "close" into a shared list. A test edits the draft, runs
 * check(), save() or remove(), then looks at problem(), the requests sent and that list. Success
 * leaves "saved" before "close", while a refusal leaves the list empty and a problem set. A test
 * that needs another answer registers the route again before acting.
 */
#include "app/keys/SshForm.h"
#include "client/async/Wakeup.h"
#include "tests/app/keys/KeysFixture.h"

namespace SshFormTestLocal {

const Record gitKey({{u"id"_s, keyId}, {u"name"_s, u"Laptop"_s}});

// User, port and revision differ from a new form's defaults (git and 22), so a test can tell
// loaded values from defaults. Revision 4 comes back as expectedRevision when the connection is
// patched.
Record stored(const QString& id, const QString& alias)
{
    return Record({{u"id"_s, id},
                   {u"alias"_s, alias},
                   {u"host"_s, u"example.org"_s},
                   {u"user"_s, u"deploy"_s},
                   {u"port"_s, 2200},
                   {u"revision"_s, 4}});
}

class SshFormTest : public KeysFixture
{
protected:
    SshFormTest()
    {
        const QString base = u"/api/git-keys/"_s + keyId;
        vudi.on("POST", base + u"/connections"_s, FakeReply::json(200, QJsonObject()));
        vudi.on("PATCH", base + u"/connections/"_s + connectionId,
                FakeReply::json(200, QJsonObject()));
        vudi.on("DELETE", base + u"/connections/"_s + connectionId,
                FakeReply::json(200, QJsonObject()));
        // Trusting these keys joins type and key with a space, one key to a line, so the first
        // becomes "ssh-ed25519 AAAA1". The fingerprint is not part of that text.
        const QJsonArray hostKeys{QJsonObject{{u"type"_s, u"ssh-ed25519"_s},
                                              {u"key"_s, u"AAAA1"_s},
                                              {u"fingerprint"_s, u"SHA256:one"_s}},
                                  QJsonObject{{u"type"_s, u"ssh-rsa"_s},
                                              {u"key"_s, u"AAAA2"_s},
                                              {u"fingerprint"_s, u"SHA256:two"_s}}};
        vudi.on("POST", base + u"/check-host"_s,
                FakeReply::json(200, QJsonObject{{u"hostKeys"_s, hostKeys}}));
    }

    // Without `editing` the form adds a connection; with it, the form edits that one. Both kinds
    // get the same two existing connections, prod and bastion. The callbacks keep a pointer to the
    // fixture, so a form must not outlive its test.
    std::unique_ptr<SshForm> form(std::optional<Record> editing = std::nullopt)
    {
        return std::make_unique<SshForm>(
            context(), gitKey, std::move(editing),
            QList<Record>{stored(connectionId, u"prod"_s), stored(otherConnectionId, u"bastion"_s)},
            [this]() -> QCoro::Task<void> {
                steps.append(u"saved"_s);
                co_return;
            },
            [this] { steps.append(u"close"_s); });
    }

    QStringList steps;
};

TEST_F(SshFormTest, ANewFormStartsFromTheDefaultsAndOffersEveryJumpHost)
{
    const auto added = form();
    EXPECT_EQ(added->draft().port, u"22"_s);
    EXPECT_EQ(added->draft().user, u"git"_s);
    EXPECT_EQ(added->draft().jumpID, QString());
    EXPECT_FALSE(added->draft().trustFirst);
    EXPECT_TRUE(added->offersTrustFirst());
    EXPECT_EQ(added->title(), u"Add SSH connection"_s);
    EXPECT_EQ(added->jumpHosts().size(), 2);

    const auto edited = form(stored(connectionId, u"prod"_s));
    EXPECT_EQ(edited->title(), u"prod"_s);
    EXPECT_EQ(edited->draft().port, u"2200"_s);
    // The connection being edited is left out of its own jump hosts, so two choices become one.
    // Each pair is the alias, then the id.
    EXPECT_EQ(edited->jumpHosts(),
              (QList<std::pair<QString, QString>>{{u"bastion"_s, otherConnectionId}}));
    EXPECT_EQ(
        edited->removeMessage(),
        u"Agents can no longer run ssh prod with Laptop. Chats that use it fail until you add it again."_s);
}

TEST_F(SshFormTest, AJumpHostNoLongerAmongTheConnectionsIsNeitherShownNorSent)
{
    Record gone = stored(connectionId, u"prod"_s);
    // This id matches neither of the two connections form() passes in, so the draft starts with no
    // jump host.
    gone = gone.merging({{u"jumpId"_s, u"7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d"_s}});
    const auto edited = form(gone);
    EXPECT_TRUE(edited->draft().jumpID.isEmpty());
    awaitTask(edited->save());
    // The field must be sent as an explicit null: a key absent from the body would read as
    // undefined, for which isNull() is false.
    EXPECT_TRUE(vudi.requests().at(0).json().value(u"jumpId"_s).isNull());

    // The counterpart: an id that is among the connections survives into the draft.
    Record kept = stored(connectionId, u"prod"_s);
    kept = kept.merging({{u"jumpId"_s, otherConnectionId}});
    EXPECT_EQ(form(kept)->draft().jumpID, otherConnectionId);
}

TEST_F(SshFormTest, TheCheckTakesThePortAsTypedWhileTheSaveTrimsIt)
{
    const auto added = form();
    added->edit([](SshDraft& d) {
        d.alias = u"Prod "_s;
        d.host = u"example.org"_s;
        // The leading space is the point of the test: check() refuses " 22" without sending
        // anything, while save() sends 22.
        d.port = u" 22"_s;
    });
    awaitTask(added->check());
    EXPECT_EQ(added->problem(), u"Enter a host and a port from 1 to 65535."_s);
    EXPECT_TRUE(writes().isEmpty());

    awaitTask(added->save());
    ASSERT_EQ(writes(), QStringList{u"POST /api/git-keys/"_s + keyId + u"/connections"_s});
    const QJsonObject body = vudi.requests().constLast().json();
    // The port has to be a JSON number, since toInteger() gives 0 for a string. The alias "Prod "
    // is both trimmed and lower-cased on the way out.
    EXPECT_EQ(body.value(u"port"_s).toInteger(), 22);
    EXPECT_EQ(body.value(u"alias"_s).toString(), u"prod"_s);
    EXPECT_EQ(steps, (QStringList{u"saved"_s, u"close"_s}));
}

TEST_F(SshFormTest, CheckIsOnForAnyHostTextButASpacesHostIsRefused)
{
    const auto added = form();
    EXPECT_FALSE(added->canCheck());
    added->edit([](SshDraft& d) { d.host = u"  "_s; });
    // canCheck() is satisfied by two spaces, so the refusal has to come from check() itself.
    EXPECT_TRUE(added->canCheck());
    awaitTask(added->check());
    EXPECT_EQ(added->problem(), u"Enter a host and a port from 1 to 65535."_s);
}

TEST_F(SshFormTest, TrustingCheckedKeysReplacesTheTextAndSendsNoFirstUseTrust)
{
    const auto added = form();
    added->edit([](SshDraft& d) {
        d.alias = u"prod"_s;
        d.host = u"example.org"_s;
        d.trustFirst = true;
        d.hostKeys = u"old line"_s;
    });
    // A new form offers first-use trust; this one no longer does, although trustFirst is still
    // true in the draft.
    EXPECT_FALSE(added->offersTrustFirst());
    awaitTask(added->check());
    ASSERT_EQ(added->checked().size(), 2);
    // Overwrites "old line" instead of adding to it, and empties the checked list.
    added->trustChecked();
    EXPECT_EQ(added->draft().hostKeys, u"ssh-ed25519 AAAA1\nssh-rsa AAAA2"_s);
    EXPECT_TRUE(added->checked().isEmpty());

    awaitTask(added->save());
    const QJsonObject body = vudi.requests().constLast().json();
    EXPECT_EQ(body.value(u"hostKeys"_s).toString(), u"ssh-ed25519 AAAA1\nssh-rsa AAAA2"_s);
    // toBool() is also false for a missing key, so this holds whether the field is sent as false
    // or left out.
    EXPECT_FALSE(body.value(u"trustFirst"_s).toBool());
}

TEST_F(SshFormTest, CheckedKeysBelongToTheHostAndPortTheyWereFoundFor)
{
    const struct
    {
        const char* name;
        std::function<void(SshDraft&)> edit;
        bool kept;
    } rows[] = {
        {"another host", [](SshDraft& d) { d.host = u"example.net"_s; }, false},
        {"another port", [](SshDraft& d) { d.port = u"2222"_s; }, false},
        {"the alias", [](SshDraft& d) { d.alias = u"staging"_s; }, true},
        {"the user", [](SshDraft& d) { d.user = u"deploy"_s; }, true},
        {"the note", [](SshDraft& d) { d.note = u"nightly"_s; }, true},
    };
    // Each row starts with a new form and a fresh check, so one row's edit cannot affect the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto added = form();
        added->edit([](SshDraft& d) { d.host = u"example.org"_s; });
        awaitTask(added->check());
        // Without keys to begin with, a later count of 0 would prove nothing.
        ASSERT_EQ(added->checked().size(), 2);
        added->edit(row.edit);
        EXPECT_EQ(added->checked().size(), row.kept ? 2 : 0);
    }

    // A check that answers after the host changed shows nothing.
    vudi.on("POST", u"/api/git-keys/"_s + keyId + u"/check-host"_s,
            FakeReply::json(
                200, QJsonObject{{u"hostKeys"_s, QJsonArray{QJsonObject{{u"type"_s, u"ssh-rsa"_s},
                                                                        {u"key"_s, u"OLD"_s}}}}})
                .held());
    const auto added = form();
    added->edit([](SshDraft& d) { d.host = u"example.org"_s; });
    // Started without waiting, because the held reply would keep an awaited check from finishing.
    added->startCheck();
    // The request must have reached the server before the host changes; otherwise the edit would
    // come before the check and not during it.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    added->edit([](SshDraft& d) { d.host = u"example.net"_s; });
    vudi.releaseAll();
    // The list is empty while the check runs too, so it is read only once the late answer has been
    // handled.
    ASSERT_TRUE(waitUntil([&] { return !added->busy(); }));
    EXPECT_TRUE(added->checked().isEmpty());
    EXPECT_EQ(added->problem(), std::nullopt);
}

TEST_F(SshFormTest, PortsOutOfRangeAreRefusedOnSaveAndTheFormStays)
{
    // 0 and 65536 lie just outside the range, 1 and 65535 are its ends, and the other two rows are
    // not numbers at all.
    const struct
    {
        QString port;
        bool accepted;
    } cases[] = {{u"0"_s, false}, {u"65536"_s, false}, {u"ab"_s, false},
                 {u""_s, false},  {u"1"_s, true},      {u"65535"_s, true}};
    for (const auto& entry : cases) {
        steps.clear();
        const auto added = form();
        added->edit([&](SshDraft& d) {
            d.alias = u"prod"_s;
            d.host = u"example.org"_s;
            d.port = entry.port;
        });
        awaitTask(added->save());
        if (entry.accepted) {
            EXPECT_EQ(steps, (QStringList{u"saved"_s, u"close"_s})) << entry.port.toStdString();
        } else {
            EXPECT_EQ(added->problem(), u"Enter a port from 1 to 65535."_s)
                << entry.port.toStdString();
            EXPECT_TRUE(steps.isEmpty());
        }
    }
}

TEST_F(SshFormTest, EditingPatchesWithTheRevisionAndRemovingDeletes)
{
    const auto edited = form(stored(connectionId, u"prod"_s));
    awaitTask(edited->save());
    const auto removed = form(stored(connectionId, u"prod"_s));
    EXPECT_EQ(removed->removeTitle(), u"Remove prod?"_s);
    awaitTask(removed->remove());
    const QString path = u"/api/git-keys/"_s + keyId + u"/connections/"_s + connectionId;
    EXPECT_EQ(writes(), (QStringList{u"PATCH "_s + path, u"DELETE "_s + path}));
    // The PATCH was sent first, so it is request 0, and 4 is the revision that stored() gave the
    // record.
    EXPECT_EQ(vudi.requests().at(0).json().value(u"expectedRevision"_s).toInteger(), 4);
    EXPECT_EQ(steps, (QStringList{u"saved"_s, u"close"_s, u"saved"_s, u"close"_s}));
}

TEST_F(SshFormTest, SaveIsIgnoredWhileTheKeyPageReloadsAfterASave)
{
    // Holds the "saved" callback open until fire(), which keeps the form between its finished
    // request and its close. The callback and the test share ownership.
    auto reloading = std::make_shared<Wakeup>();
    SshForm added(
        context(), gitKey, std::nullopt, {},
        [this, reloading]() -> QCoro::Task<void> {
            steps.append(u"saved"_s);
            co_await reloading->wait();
        },
        [this] { steps.append(u"close"_s); });
    added.edit([](SshDraft& d) {
        d.alias = u"prod"_s;
        d.host = u"example.org"_s;
    });
    added.startSave();
    ASSERT_TRUE(waitUntil([&] { return steps.size() == 1; }));
    // The form is not busy at this stage, so busy() alone cannot be what stops a second save.
    EXPECT_FALSE(added.busy());
    added.startSave();
    // A press that went ahead would have made the runner busy at once.
    EXPECT_FALSE(added.busy());
    // Lets the callback return, after which "close" becomes the second step. The single write
    // shows that the second press sent nothing.
    reloading->fire();
    ASSERT_TRUE(waitUntil([&] { return steps.size() == 2; }));
    EXPECT_EQ(writes().size(), 1);
}

TEST_F(SshFormTest, AServerRefusalKeepsTheFormOpen)
{
    // Takes the place of the successful answer from the fixture's constructor. The server's
    // message must appear word for word, with neither callback run and the draft intact.
    vudi.on("POST", u"/api/git-keys/"_s + keyId + u"/connections"_s,
            FakeReply::error(409, u"That alias is taken."_s, u"taken"_s));
    const auto added = form();
    added->edit([](SshDraft& d) {
        d.alias = u"prod"_s;
        d.host = u"example.org"_s;
    });
    awaitTask(added->save());
    EXPECT_EQ(added->problem(), u"That alias is taken."_s);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(added->draft().alias, u"prod"_s);
}

} // namespace SshFormTestLocal
