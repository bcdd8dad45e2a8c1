/*
 * Tests ApiKeySettings, the state behind the API keys page, without widgets: its text lines, when
 * a key may be created, and how rotating and revoking end. The constructor registers an overview
 * with one key, and tests replace that answer before calling load() or acting. Rotation and
 * revocation are reached either through ask() and confirm(), as a person would, or by awaiting
 * act() directly. The page, the server and its request log are shared by all steps of a test, so
 * counts add up over loops.
 */
#include "app/keys/ApiKeySettings.h"
#include "app/kit/Words.h"
#include "tests/app/keys/KeysFixture.h"

#include <QLocale>

namespace ApiKeySettingsTestLocal {

// 44 characters in all; the rotation cases below cut one off or swap the prefix to make it fail.
const QString goodSecret = u"vqk_"_s + QString(40, u'a');

// The prefix matches the start of goodSecret. The revision has to be there too, because the page
// refuses to act on a key without one.
QJsonObject apiKey(const QString& id = keyId)
{
    return {{u"id"_s, id}, {u"name"_s, u"CI"_s}, {u"prefix"_s, u"vqk_aaaa"_s}, {u"revision"_s, 3}};
}

QJsonObject issued(const QString& secret)
{
    return {{u"key"_s, apiKey()}, {u"secret"_s, secret}};
}

class ApiKeySettingsTest : public KeysFixture
{
protected:
    ApiKeySettingsTest()
    {
        answer({{u"enabled"_s, true},
                {u"keyCount"_s, 1},
                {u"maxKeysPerAccount"_s, 5},
                {u"keys"_s, QJsonArray{apiKey()}}});
        vudi.on("DELETE", u"/api/me/api-keys/"_s + keyId, FakeReply::json(200, QJsonObject()));
    }

    void answer(const QJsonObject& overview)
    {
        vudi.on("GET", u"/api/me/api-keys", FakeReply::json(200, overview));
    }

    void rotateAnswers(const FakeReply& reply)
    {
        vudi.on("POST", u"/api/me/api-keys/"_s + keyId + u"/rotate"_s, reply);
    }

    // Member initialisers run after the base class is built and before the constructor body, so
    // context() is ready here while the answers are not yet registered.
    ApiKeySettings page{context()};
};

TEST_F(ApiKeySettingsTest, LinesOfTheOverviewAndOfAKey)
{
    // The expected number is formatted with the default locale, since digit grouping differs from
    // machine to machine. A missing cap reads as 0.
    const QLocale locale;
    EXPECT_EQ(ApiKeySettings::usage(1234567, std::nullopt),
              locale.toString(1234567) + u" of 0 tokens"_s);
    // An empty key still gives a full line: the ellipsis stands without a prefix, the state falls
    // back to Active and the last use to never. A state of revoked reads as Active too, so of the
    // states tried here just expired changes the word.
    const struct
    {
        QJsonObject key;
        QString line;
    } cases[] = {
        {{}, u"… · Active · last used never"_s},
        {{{u"prefix"_s, u"vqk_ab"_s}, {u"state"_s, u"expired"_s}},
         u"vqk_ab… · Expired · last used never"_s},
        {{{u"state"_s, u"revoked"_s}, {u"lastUsedAt"_s, u"2026-05-02T08:00:00Z"_s}},
         u"… · Active · last used "_s + Words::date(u"2026-05-02T08:00:00Z"_s)},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ApiKeySettings::keyLine(Record(entry.key)), entry.line);
    EXPECT_EQ(ApiKeySettings::keyUsage(
                  Record(QJsonObject{{u"today"_s, QJsonObject{{u"chargedTokens"_s, 12}}}})),
              u"12 of 0 tokens today"_s);
}

TEST_F(ApiKeySettingsTest, CreateNeedsKeysOnAndRoomUnderTheCap)
{
    // Room means keyCount below maxKeysPerAccount: 4 of 5 allows a key, 5 of 5 does not. Without a
    // maximum the limit counts as 0, so even an account with no keys has no room. Being full gives
    // no off text; that is kept for enabled being false, where the reason picks the sentence.
    const struct
    {
        QJsonObject overview;
        bool create;
        std::optional<QString> off;
    } cases[] = {
        {{{u"enabled"_s, true}, {u"keyCount"_s, 4}, {u"maxKeysPerAccount"_s, 5}},
         true,
         std::nullopt},
        {{{u"enabled"_s, true}, {u"keyCount"_s, 5}, {u"maxKeysPerAccount"_s, 5}},
         false,
         std::nullopt},
        {{{u"enabled"_s, true}, {u"keyCount"_s, 0}}, false, std::nullopt},
        {{{u"enabled"_s, false},
          {u"disabledReason"_s, u"server_disabled"_s},
          {u"maxKeysPerAccount"_s, 5}},
         false,
         u"API keys are off on this server."_s},
        {{{u"enabled"_s, false}, {u"maxKeysPerAccount"_s, 5}},
         false,
         u"An administrator set your API limit to zero."_s},
    };
    for (const auto& entry : cases) {
        // The same page loads each overview in turn, so a value left over from the previous one
        // would show up as a wrong result.
        answer(entry.overview);
        awaitTask(page.load());
        EXPECT_EQ(page.canCreate(), entry.create);
        EXPECT_EQ(page.offText(), entry.off);
    }
    // This reads the last overview of the loop, which has no keyCount, hence the 0.
    EXPECT_EQ(page.keyCount(), u"0 of 5"_s);
}

TEST_F(ApiKeySettingsTest, CopyingAnEmptyBaseUrlStillSaysCopied)
{
    // Nothing has been loaded, so the base URL is still empty, yet one empty string is put on the
    // clipboard and reported as copied.
    page.copyBaseUrl();
    EXPECT_EQ(copied, QStringList{QString()});
    EXPECT_EQ(page.done(), u"Copied"_s);
}

TEST_F(ApiKeySettingsTest, AVerifiedRotationShowsItsSecretOnceUntilTheSheetCloses)
{
    rotateAnswers(FakeReply::json(200, issued(goodSecret)));
    page.ask(Record(apiKey()), ApiKeySettings::Action::rotate);
    EXPECT_EQ(page.confirmTitle(), u"Rotate key"_s);
    EXPECT_EQ(page.confirmMessage(),
              u"The old secret stops working at once. The new one is shown once."_s);
    page.confirm();
    // confirm() returns before the rotation is over. Waiting for the secret alone could stop while
    // the page is still busy, before the checks below hold.
    ASSERT_TRUE(waitUntil([&] { return page.secret().has_value() && !page.busy(); }));
    EXPECT_EQ(page.secret(), goodSecret);
    EXPECT_EQ(page.problem(), std::nullopt);
    // The rotation goes to a longer path, so the one request counted here is the reading of the
    // list that goes with it.
    EXPECT_EQ(sent(u"/api/me/api-keys").size(), 1);
    page.closeSecret();
    EXPECT_EQ(page.secret(), std::nullopt);
}

TEST_F(ApiKeySettingsTest, ARotationThatMayHaveHappenedNamesTheKeyAndShowsNoSecret)
{
    const QString uncertain =
        u"CI may have been rotated without its new secret reaching this device, so its old secret "
        u"may no longer work. Check its prefix below; if it changed, rotate it again and update "
        u"the apps that use it."_s;
    // The 409 means the rotation was turned down, so the server's own sentence is enough. In the
    // other cases the old secret may already be dead. The short secret has 43 characters instead
    // of 44, and the foreign one has the right length but not the prefix its key names.
    const struct
    {
        const char* name;
        FakeReply reply;
        QString problem;
    } cases[] = {
        {"stale revision", FakeReply::error(409, u"The key changed."_s, u"stale"_s),
         u"The key changed."_s},
        {"server failure", FakeReply::error(503, u"Down"_s, u"down"_s), uncertain},
        {"short secret", FakeReply::json(200, issued(goodSecret.left(43))), uncertain},
        {"foreign prefix", FakeReply::json(200, issued(u"abc_"_s + QString(40, u'a'))), uncertain},
    };
    for (const auto& entry : cases) {
        rotateAnswers(entry.reply);
        // act() is awaited without ask() and confirm(), so the loop needs no waiting of its own.
        awaitTask(page.act(Record(apiKey()), ApiKeySettings::Action::rotate));
        EXPECT_EQ(page.problem(), entry.problem) << entry.name;
        EXPECT_EQ(page.secret(), std::nullopt) << entry.name;
    }
    // Four cases and four readings of the list: it is fetched after failures as well, which is
    // what lets the person compare the prefix as the message tells them to.
    EXPECT_EQ(sent(u"/api/me/api-keys").size(), 4);
}

TEST_F(ApiKeySettingsTest, RevokingAsksItsOwnQuestionAndAStaleRecordSendsNothing)
{
    page.ask(Record(apiKey()), ApiKeySettings::Action::revoke);
    EXPECT_EQ(page.confirmTitle(), u"Revoke key"_s);
    EXPECT_EQ(page.confirmMessage(),
              u"Apps using it stop working at once. This cannot be undone."_s);
    // ask() has sent nothing so far; the check that follows finds the DELETE as the one write.
    awaitTask(page.act(Record(apiKey()), ApiKeySettings::Action::revoke));
    EXPECT_EQ(writes(), QStringList{u"DELETE /api/me/api-keys/"_s + keyId});

    // Without a revision the page cannot say which state of the key it means to revoke, so it
    // stops before sending and the write count stays at 1.
    QJsonObject stale = apiKey();
    stale.remove(u"revision"_s);
    awaitTask(page.act(Record(stale), ApiKeySettings::Action::revoke));
    EXPECT_EQ(page.problem(), u"Reload the keys."_s);
    EXPECT_EQ(writes().size(), 1);
}

} // namespace ApiKeySettingsTestLocal
