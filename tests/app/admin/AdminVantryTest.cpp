/*
 * Checks the settings page for the research connection, first as a plain object and then as a
 * widget in the main window. Each task sends a request to the fake server, and the outcome ends up
 * in the page's texts or in the activity's done and problem sentences. Loading fills the rows, a
 * connection test only reports, and a switch sends a change and then loads again. The widget test
 * goes through the window's own navigation and waits for the answers to show.
 */
#include "app/admin/AdminVantry.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminVantryWidget.h"
#include "app/kit/SelectableText.h"
#include "tests/app/admin/AdminWindow.h"
#include <QApplication>

namespace AdminVantryTestLocal {

const QString researchPath = u"/api/admin/research"_s;

class AdminVantryTest : public AdminFixture
{
protected:
    AdminVantry page{api, request.account};
};

TEST_F(AdminVantryTest, WhatTheConnectionRowsRead)
{
    // Nothing is loaded yet, so these are the texts for empty settings.
    EXPECT_EQ(page.address(), u"Not set"_s);
    EXPECT_EQ(page.key(), u"None"_s);
    EXPECT_FALSE(page.enabled());
    EXPECT_TRUE(page.routes().isEmpty());
    // hasKey decides and keyName only refines it: with hasKey true and no name the row reads
    // "Saved", and with hasKey false a leftover name is ignored.
    const struct
    {
        QJsonObject settings;
        QString key;
    } cases[] = {
        {{{u"hasKey"_s, true}}, u"Saved"_s},
        {{{u"hasKey"_s, true}, {u"keyName"_s, u"lab key"_s}}, u"lab key"_s},
        {{{u"hasKey"_s, false}, {u"keyName"_s, u"lab key"_s}}, u"None"_s},
    };
    for (const auto& entry : cases) {
        vudi.on("GET", researchPath, FakeReply::json(200, settingsAnswer(entry.settings)));
        awaitTask(page.load());
        EXPECT_EQ(page.key(), entry.key);
    }
    // A route is labelled by its name, then by its e-mail, then by an empty text. One without
    // either still keeps its slug and its place in the list.
    vudi.on(
        "GET", researchPath,
        FakeReply::json(
            200,
            settingsAnswer(
                {{u"url"_s, u"https://vantry.lan"_s}, {u"message"_s, u"The key expires soon."_s}},
                {{u"routes"_s,
                  QJsonArray{QJsonObject{{u"slug"_s, u"lab"_s}, {u"name"_s, u"Lab"_s}},
                             QJsonObject{{u"slug"_s, u"ada"_s}, {u"email"_s, u"ada@example.com"_s}},
                             QJsonObject{{u"slug"_s, u"none"_s}}}}})));
    awaitTask(page.load());
    EXPECT_EQ(page.address(), u"https://vantry.lan"_s);
    EXPECT_EQ(page.message(), u"The key expires soon."_s);
    EXPECT_EQ(page.routes(),
              (QList<QPair<QString, QString>>{
                  {u"lab"_s, u"Lab"_s}, {u"ada"_s, u"ada@example.com"_s}, {u"none"_s, u""_s}}));
}

TEST_F(AdminVantryTest, ATestSaysWhichKeyConnectedAndReloadsNothing)
{
    const struct
    {
        QJsonObject answer;
        QString done;
    } cases[] = {
        {{}, u"Connected as the saved key"_s},
        {{{u"key"_s, u"lab key"_s}}, u"Connected as lab key"_s},
    };
    for (const auto& entry : cases) {
        vudi.on("POST", researchPath + u"/test"_s, FakeReply::json(200, entry.answer));
        // Marks where this round starts, so that the reads from earlier rounds are not counted
        // below.
        const qsizetype from = received();
        awaitTask(page.test());
        EXPECT_EQ(page.page().activity().done(), entry.done);
        EXPECT_EQ(reads(researchPath, from), 0);
    }
    vudi.on("POST", researchPath + u"/test"_s, refused());
    awaitTask(page.test());
    EXPECT_EQ(page.page().activity().problem(), u"Administrators only."_s);
    EXPECT_FALSE(isAdmin());
}

TEST_F(AdminVantryTest, SwitchingAfterAFailedLoadStillSendsAndReloads)
{
    vudi.on("GET", researchPath, FakeReply::error(500, u"Down."_s, {}));
    awaitTask(page.load());
    vudi.on("PATCH", researchPath, FakeReply::json(200, QJsonObject{}));
    // Set before the switch, because setEnabled() loads again before its task ends. The failed
    // load above must not keep it from sending.
    vudi.on("GET", researchPath, FakeReply::json(200, settingsAnswer({{u"enabled"_s, true}})));
    awaitTask(page.setEnabled(true));
    const QList<FakeRequest> sent = vudi.requestsTo(researchPath);
    // The last request is the reload, so the change is the one before it.
    EXPECT_EQ(sent[sent.size() - 2].json(), (QJsonObject{{u"enabled"_s, true}}));
    EXPECT_TRUE(page.enabled());
    EXPECT_EQ(page.page().activity().done(), u"Saved"_s);
}

class AdminVantryWidgetTest : public AdminWindow
{
protected:
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminVantryWidgetTest, ServerVantryTestsTheConnection)
{
    // A long address, so that the row is tried with text that may not fit on one line.
    const QString address =
        u"https://vantry.research.garden-cooperative.example/notebooks/allotments/2026"_s;
    vudi.on("GET", u"/api/admin/research"_s,
            FakeReply::json(
                200, QJsonObject{{u"settings"_s, QJsonObject{{u"url"_s, address},
                                                             {u"hasKey"_s, true},
                                                             {u"keyName"_s, u"lab key"_s},
                                                             {u"enabled"_s, true}}},
                                 {u"routes"_s, QJsonArray{QJsonObject{{u"slug"_s, u"lab"_s},
                                                                      {u"name"_s, u"Lab"_s}}}}}));
    vudi.on("POST", u"/api/admin/research/test"_s,
            FakeReply::json(200, QJsonObject{{u"key"_s, u"lab key"_s}}));
    auto* page = openPage<AdminVantryWidget>(u"Server Vantry"_s);
    ASSERT_TRUE(page);
    auto* shownAddress = shown<SelectableText>(page, u"admin-vantry-address"_s);
    // The row can be visible before the settings arrive, so its text is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return shownAddress->text() == address; }));
    // Whole, on as many lines as it takes, and selectable.
    QApplication::processEvents();
    EXPECT_EQ(shownAddress->plainText(), address);
    // A height below heightForWidth() would mean that wrapped lines are cut off.
    EXPECT_GE(shownAddress->height(), shownAddress->heightForWidth(shownAddress->width()));
    shownAddress->selectAll();
    EXPECT_EQ(shownAddress->selectedText(), address);
    page->findChild<QPushButton*>(u"admin-vantry-test"_s)->click();
    ASSERT_TRUE(waitUntil(
        [&] { return page->vantry().page().activity().done() == u"Connected as lab key"_s; }));
    // Saved last, when the answer to the connection test is already in.
    saveScreenshot(*window->sheetHost(), u"admin-vantry"_s);
}

} // namespace AdminVantryTestLocal
