/*
 * Walks through the continuous page as a person would, with real widgets and a fake server that
 * remembers what was done. Two fields of the fixture hold the server's state: the create route
 * sets `created`, the pause route changes `state`, and the list and detail routes build their
 * replies from them. The test therefore proves a change by waiting for widgets that can only come
 * from a later read. It starts a run through the form, opens the other run and pauses it.
 */
#include "app/board/BoardScreens.h"
#include "app/board/ContinuousViewWidget.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/web/PageSheetWidget.h"
#include "tests/app/PartWrites.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/app/board/BoardFixture.h"
#include "tests/support/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ContinuousWidgetTestLocal {

class ContinuousWidgetTest : public WorkspaceFixture
{
protected:
    ContinuousWidgetTest()
    {
        workspace = makeWorkspace(Record(QJsonObject{{u"id"_s, accountId}, {u"isAdmin"_s, true}}));
        // Set before the sheet is made, so that the form has a model to start with; the test never
        // picks one itself.
        PartWrites::setModels(
            *workspace, {Record(QJsonObject{{u"id"_s, u"model-a"_s}, {u"label"_s, u"Model A"_s}})});
        registerBoardScreens(screens);
        const QString list = u"/api/projects/"_s + projectId + u"/continuous"_s;
        vudi.on("GET", list, [this](const FakeRequest&) {
            QJsonArray runs{run(state)};
            // The second run joins the list only after a create, so its row appearing proves both
            // the post and the reload.
            if (created)
                runs.append(QJsonObject{{u"id"_s, itemId(2)},
                                        {u"task"_s, u"Tidy the docs"_s},
                                        {u"state"_s, u"draft"_s}});
            return FakeReply::json(200, QJsonObject{{u"canStart"_s, true}, {u"runs"_s, runs}});
        });
        vudi.on("POST", list, [this](const FakeRequest&) {
            created = true;
            return FakeReply::json(200, QJsonObject{});
        });
        vudi.on("GET", u"/api/continuous/"_s + itemId(1), [this](const FakeRequest&) {
            return FakeReply::json(
                200,
                QJsonObject{{u"run"_s, run(state)},
                            {u"steps"_s,
                             QJsonArray{QJsonObject{{u"id"_s, itemId(10)},
                                                    {u"number"_s, 1},
                                                    {u"state"_s, u"done"_s},
                                                    {u"summary"_s, u"Read the failing tests"_s}},
                                        QJsonObject{{u"id"_s, itemId(11)},
                                                    {u"number"_s, 2},
                                                    {u"state"_s, u"running"_s}}}}});
        });
        vudi.on("POST", u"/api/continuous/"_s + itemId(1) + u"/pause"_s,
                [this](const FakeRequest&) {
                    // Changed before the reply, so the reads that follow the pause already
                    // describe a paused run.
                    state = u"paused"_s;
                    return FakeReply::json(200, QJsonObject{});
                });
    }

    // Static, so it cannot read the member `state`, whose name its parameter shares; the routes
    // pass the current value on each request.
    static QJsonObject run(const QString& state)
    {
        return {{u"id"_s, itemId(1)},
                {u"projectId"_s, projectId},
                {u"revision"_s, 3},
                {u"canControl"_s, true},
                {u"title"_s, u"Keep the test suite green"_s},
                {u"state"_s, state},
                {u"model"_s, u"model-a"_s},
                {u"stepCount"_s, 2},
                {u"tokensUsed"_s, 48211},
                {u"summary"_s, u"Two flaky tests fixed so far."_s},
                {u"requirements"_s, QJsonArray{QJsonObject{{u"text"_s, u"All tests pass"_s},
                                                           {u"status"_s, u"in_progress"_s}}}}};
    }

    // Looks the widget up afresh on each call, since pages come and go. Null while there is no
    // sheet or no widget of that name and type, which lets a wait poll it; without a type given,
    // any widget matches.
    template <class Widget = QWidget> Widget* find(const QString& name) const
    {
        return sheet ? sheet->findChild<Widget*>(name) : nullptr;
    }

    ScreenRegistry screens;
    // Declared after `screens`, so it is destroyed first and the registry outlives it.
    std::unique_ptr<PageSheetWidget> sheet;
    QString state = u"running"_s;
    bool created = false;
};

TEST_F(ContinuousWidgetTest, APersonStartsARunAndPausesAnother)
{
    sheet = std::make_unique<PageSheetWidget>(*workspace, screens,
                                              ServerPage(ServerPage::Kind::Continuous, projectId),
                                              [](std::optional<Record>) {});
    sheet->resize(600, 640);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return find(u"run-"_s + itemId(1)); }));
    saveScreenshot(*sheet, u"continuous"_s);

    find<QPushButton>(u"continuous-new"_s)->click();
    SheetHost* form = find<ContinuousViewWidget>(u"continuous"_s)->sheet();
    ASSERT_TRUE(form);
    form->findChild<QPlainTextEdit*>(u"new-run-task"_s)->setPlainText(u"Tidy the docs"_s);
    saveScreenshot(*form, u"new-run"_s);
    form->findChild<QPushButton*>(u"new-run-start"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"run-"_s + itemId(2)); }));
    // The row can show up before the form has closed, so closing gets a wait of its own. A missing
    // host and a hidden one both count.
    ASSERT_TRUE(waitUntil([&] {
        SheetHost* shown = find<ContinuousViewWidget>(u"continuous"_s)->sheet();
        return !shown || !shown->isVisible();
    }));
    // The loop keeps the last POST body. It has to run before the pause below, whose post would
    // replace the one from the form.
    QJsonObject body;
    for (const FakeRequest& sent : vudi.requests())
        if (sent.method == "POST")
            body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value(u"task"_s), u"Tidy the docs"_s);
    EXPECT_EQ(body.value(u"model"_s), u"model-a"_s);
    EXPECT_EQ(body.value(u"start"_s), true);

    find<QPushButton>(u"run-"_s + itemId(1))->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"step-"_s + itemId(11)); }));
    // The run's page lies on top of the list, which makes two.
    EXPECT_EQ(find<NavigationStack>(u"continuous-navigation"_s)->depth(), 2);
    EXPECT_EQ(find<QLabel>(u"run-state"_s)->text(), u"\u2068Running\u2069"_s);
    // The count is shown as plain digits, without separators for the thousands.
    EXPECT_EQ(find<QLabel>(u"run-tokens"_s)->text(), u"48211"_s);
    EXPECT_TRUE(find(u"continuous-stop"_s));
    saveScreenshot(*sheet, u"continuous-run"_s);

    find<QPushButton>(u"continuous-pause"_s)->click();
    ASSERT_TRUE(waitUntil([&] {
        // Found again on each poll, with a null check, because the reload after the pause may
        // replace the label.
        auto* shown = find<QLabel>(u"run-state"_s);
        return shown && shown->text() == u"\u2068Paused\u2069"_s;
    }));
    // The buttons follow the reloaded state too: a paused run offers resume.
    EXPECT_TRUE(find(u"continuous-resume"_s));
}

} // namespace ContinuousWidgetTestLocal
