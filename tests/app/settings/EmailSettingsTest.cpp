/*
 * Checks the email settings against a fake server that echoes what it is sent. A load brings the
 * stored flags; a change then sends the full set of five, and the answer becomes the new settings.
 * Whether mail is available, pending or unconfirmed decides which changes are let through and what
 * the widget enables. A load has to come before a change, as one made earlier sends nothing.
 */
#include "app/settings/EmailSettings.h"
#include "app/settings/EmailSettingsWidget.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/AwaitTask.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace EmailSettingsTestLocal {

class EmailSettingsTest : public SettingsFixture
{
protected:
    EmailSettingsTest()
    {
        setAccount({{u"email"_s, u"ada@example.com"_s}});
        // The echo has no pending or unconfirmed field, so one accepted PUT puts the page in the
        // ready state. available is added because it is not part of what the page sends.
        vudi.on("PUT", u"/api/notifications/email", [](const FakeRequest& request) {
            QJsonObject answer = request.json();
            answer.insert(u"available"_s, true);
            return FakeReply::json(200, answer);
        });
    }

    void serve(const QJsonObject& prefs)
    {
        vudi.on("GET", u"/api/notifications/email", FakeReply::json(200, prefs));
    }

    QList<QJsonObject> puts() const { return bodies(u"/api/notifications/email", "PUT"); }

    static QJsonObject all(bool enabled, bool questions, bool failures, bool completions,
                           bool titles)
    {
        return {{u"enabled"_s, enabled},
                {u"questions"_s, questions},
                {u"failures"_s, failures},
                {u"completions"_s, completions},
                {u"titles"_s, titles}};
    }
};

TEST_F(EmailSettingsTest, StatesFollowAvailablePendingAndUnconfirmed)
{
    // pending counts as on though enabled is missing, and it wins over unconfirmed: with both set,
    // no confirmation is offered. Details open when mail is available and neither is set, even
    // with activity off.
    const struct
    {
        const char* name;
        QJsonObject prefs;
        bool on;
        bool details;
        bool confirm;
    } cases[] = {
        {"not set up", {{u"enabled"_s, true}}, true, false, false},
        {"pending", {{u"available"_s, true}, {u"pending"_s, true}}, true, false, false},
        {"unconfirmed", {{u"available"_s, true}, {u"unconfirmed"_s, true}}, false, false, true},
        {"unconfirmed and pending",
         {{u"available"_s, true}, {u"unconfirmed"_s, true}, {u"pending"_s, true}},
         true,
         false,
         false},
        {"ready", {{u"available"_s, true}}, false, true, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        serve(entry.prefs);
        EmailSettings page(context());
        awaitTask(page.load());
        EXPECT_EQ(page.activityOn(), entry.on);
        EXPECT_EQ(page.detailsEnabled(), entry.details);
        EXPECT_EQ(page.showsConfirmAddress(), entry.confirm);
        // The two escapes are Unicode isolates; they keep the direction of the address from
        // disturbing the sentence around it.
        EXPECT_EQ(page.footer(), u"Sent to \u2068ada@example.com\u2069. Password recovery and "
                                 u"security emails are always "
                                 u"sent."_s);
    }
}

TEST_F(EmailSettingsTest, EveryChangeSendsAllFiveAndTheAnswerBecomesTheSettings)
{
    serve({{u"available"_s, true}, {u"unconfirmed"_s, true}, {u"questions"_s, true}});
    EmailSettings page(context());
    // Nothing is loaded yet, so the other four flags are unknown and a PUT could overwrite the
    // stored ones; none may be sent.
    awaitTask(page.set(u"enabled"_s, true, u"x"_s));
    EXPECT_TRUE(puts().isEmpty());
    awaitTask(page.load());
    // Confirming turns activity on and sends the loaded questions flag along. Its answer is no
    // longer unconfirmed, which lets the titles change through.
    awaitTask(page.confirmAddress());
    EXPECT_EQ(page.done(), u"Confirmation sent. Check your inbox."_s);
    awaitTask(page.set(u"titles"_s, true, u"Saved"_s));
    awaitTask(page.setActivity(false));
    EXPECT_EQ(page.done(), u"Activity emails off"_s);
    EXPECT_EQ(puts(), (QList<QJsonObject>{all(true, true, false, false, false),
                                          all(true, true, false, false, true),
                                          all(false, true, false, false, true)}));
    EXPECT_FALSE(page.flag(u"enabled"_s));
    EXPECT_TRUE(page.flag(u"titles"_s));
    EXPECT_FALSE(vudi.requestsTo(u"/api/notifications/email").size() > 5);
}

TEST_F(EmailSettingsTest, ARefusalLeavesTheSettingsAndShowsItsSentence)
{
    serve({{u"available"_s, true}, {u"pending"_s, true}});
    EmailSettings page(context());
    awaitTask(page.load());
    // While pending, a detail is refused on the page itself, but switching activity off further
    // down goes out to the server.
    awaitTask(page.set(u"questions"_s, true, u"Saved"_s));
    EXPECT_EQ(page.problem(), u"Confirm your email address first."_s);
    EXPECT_TRUE(puts().isEmpty());

    vudi.on("PUT", u"/api/notifications/email",
            FakeReply::json(409, QJsonObject{{u"message"_s, u"Try again later."_s}}));
    awaitTask(page.setActivity(false));
    EXPECT_EQ(page.problem(), u"Try again later."_s);
    EXPECT_TRUE(page.activityOn());
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(EmailSettingsTest, TheConfirmAddressButtonSendsAndShowsItsLine)
{
    serve({{u"available"_s, true}, {u"unconfirmed"_s, true}, {u"failures"_s, true}});
    EmailSettingsWidget page(context());
    page.resize(520, 640);
    page.show();
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        confirm = page.findChild<QPushButton*>(u"email-confirm-address"_s);
        return confirm && confirm->isVisible();
    }));
    // The stored failures flag is true, yet the box is locked until the address is confirmed.
    EXPECT_FALSE(page.findChild<QCheckBox*>(u"email-failures"_s)->isEnabled());
    saveScreenshot(page, u"settings-email"_s);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return !page.settings().busy() && page.settings().done(); }));
    EXPECT_EQ(puts(), (QList<QJsonObject>{all(true, false, true, false, false)}));
    // The box is looked up afresh on each poll, so the test does not depend on the old one living
    // on after the answer.
    ASSERT_TRUE(waitUntil([&] {
        auto* failures = page.findChild<QCheckBox*>(u"email-failures"_s);
        return failures && failures->isVisible() && failures->isEnabled() && failures->isChecked();
    }));
    page.findChild<QCheckBox*>(u"include-titles"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 2; }));
    EXPECT_EQ(puts().last(), all(true, false, true, false, true));
}

} // namespace EmailSettingsTestLocal
