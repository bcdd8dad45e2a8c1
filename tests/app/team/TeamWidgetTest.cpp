/*
 * Walks through the team screens in a real client window as a person would, clicking, typing and
 * pressing Escape, while the fake server answers. Each test opens the team from the sidebar or
 * sets a sheet on the window's view, waits with shown() for a named widget to become visible, acts
 * on it and checks texts, buttons and in places the request that went out. Answers that a step
 * needs are registered before the click that asks for them.
 */
#include "app/kit/Composed.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/team/AssignmentViewWidget.h"
#include "app/team/TeamScreens.h"
#include "app/team/TeamViewWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/team/TeamFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/HostileText.h"
#include "tests/support/Screenshot.h"
#include "tests/support/SheetFaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace TeamWidgetTestLocal {

// Types as a person does, key by key.
void typeInto(QWidget& field, const QString& text)
{
    // Each character arrives as a key press with text and no key code, which a line edit inserts
    // like typed input. Unlike setText(), this emits textEdited, and each event is handled before
    // the next is sent.
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &press);
    }
}

class TeamWidgetTest : public TeamFixture
{
protected:
    TeamWidgetTest()
    {
        // Screens and answers are in place before the window is built, so whatever it asks for at
        // the start finds them.
        registerWindowScreens(registry);
        registerTeamScreens(registry);
        answerTeam();
        vudi.on("GET", u"/api/agent-tasks/"_s + teamTaskId,
                FakeReply::json(
                    200, QJsonObject{{u"task"_s, QJsonObject{{u"id"_s, teamTaskId},
                                                             {u"revision"_s, 3},
                                                             {u"objective"_s, u"Tidy the docs"_s},
                                                             {u"state"_s, u"running"_s}}}}));
        vudi.on("GET", u"/api/agent-tasks/"_s + teamTaskId + u"/events"_s,
                FakeReply::json(200, QJsonObject{{u"events"_s, QJsonArray()}}));
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), registry);
        window->resize(1000, 700);
        // A widget counts as visible when its parents are shown as well, so without this shown()
        // would find nothing inside the window.
        window->show();
    }

    // The window goes first, while the workspace and registry it was built with still exist in the
    // base fixtures.
    ~TeamWidgetTest() override { window.reset(); }

    // Waits for a visible widget of this name and type and returns it, or null when the wait runs
    // out. All top-level windows are searched, because a question can be a window of its own; when
    // several widgets match, the last one found wins.
    template <class T = QWidget> T* shown(const QString& name)
    {
        T* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // findChildren() leaves out the widget it is called on, and a message box is
                // itself the named widget, so each window is tested as well as its children.
                if (T* itself = qobject_cast<T*>(top);
                    itself && top->objectName() == name && top->isVisible())
                    found = itself;
                for (T* child : top->findChildren<T*>(name))
                    if (child->isVisible())
                        found = child;
            }
            return found != nullptr;
        });
        return found;
    }

    // ASSERT_ macros need a function that returns void, so this one records failures with EXPECT_
    // and returns the home for the caller to assert.
    TeamViewWidget* openTeam()
    {
        auto* shortcut = window->findChild<QPushButton*>(u"open-team"_s);
        EXPECT_TRUE(shortcut);
        shortcut->click();
        auto* home = shown<TeamViewWidget>(u"team-home"_s);
        EXPECT_TRUE(home);
        // The lead's row can appear once the coworkers have been read; the wait matters here, not
        // the widget.
        shown(u"team-agent-"_s + leadId);
        window->sheetHost()->resize(620, 700);
        return home;
    }

    // How many times `text` reads on the sheet now: a page's heading and its stack's title
    // must not say the same thing twice.
    int timesShown(const QString& text) const
    {
        int times = 0;
        for (const QLabel* label : window->sheetHost()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                ++times;
        return times;
    }

    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(TeamWidgetTest, APersonGoesFromTheSidebarThroughTheInboxToATask)
{
    TeamViewWidget* home = openTeam();
    ASSERT_TRUE(home);
    auto* waiting = shown<QLabel>(u"team-waiting"_s);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->text(), u"2 waiting"_s);
    EXPECT_TRUE(shown(u"team-add"_s));
    saveScreenshot(*window->sheetHost(), u"team-home"_s);

    auto* inboxPanel = shown<QAbstractButton>(u"team-panel-inbox"_s);
    ASSERT_TRUE(inboxPanel);
    EXPECT_EQ(inboxPanel->text(), u"Inbox · 1"_s);
    inboxPanel->click();
    ASSERT_TRUE(shown(u"team-item-0"_s));
    saveScreenshot(*window->sheetHost(), u"team-attention"_s);

    shown<QAbstractButton>(u"team-review"_s)->click();
    auto* item = shown<QAbstractButton>(u"inbox-k1"_s);
    ASSERT_TRUE(item);
    item->click();
    auto* task = shown(u"task-page"_s);
    ASSERT_TRUE(task);
    // The page may be on view before its task has been read. The progress widget must exist and be
    // hidden, so a page without one yet does not count as loaded.
    EXPECT_TRUE(waitUntil([&] {
        auto* progress = task->findChild<QWidget*>(u"task-progress"_s);
        return progress && !progress->isVisible();
    }));
    saveScreenshot(*task->window(), u"team-inbox-task"_s);
    EXPECT_EQ(timesShown(u"Task"_s), 1);
}

TEST_F(TeamWidgetTest, ATaskFromTheTasksPanelIsHeadedOnce)
{
    ASSERT_TRUE(openTeam());
    shown<QAbstractButton>(u"team-panel-tasks"_s)->click();
    auto* row = shown<QAbstractButton>(u"team-task-"_s + teamTaskId);
    ASSERT_TRUE(row);
    row->click();
    ASSERT_TRUE(shown(u"task-page"_s));
    EXPECT_EQ(timesShown(u"Task"_s), 1);
}

TEST_F(TeamWidgetTest, APersonDelegatesATaskToTheLeadAgent)
{
    ASSERT_TRUE(openTeam());
    shown<QAbstractButton>(u"team-agent-"_s + leadId)->click();
    ASSERT_TRUE(shown(u"agent-page"_s));
    EXPECT_TRUE(shown(u"agent-message"_s));
    EXPECT_TRUE(shown(u"agent-access"_s));
    saveScreenshot(*window->sheetHost(), u"team-agent"_s);

    shown<QAbstractButton>(u"agent-delegate"_s)->click();
    auto* objective = shown<QPlainTextEdit>(u"assignment-objective"_s);
    ASSERT_TRUE(objective);
    auto* review = shown<QPushButton>(u"assignment-review"_s);
    EXPECT_FALSE(review->isEnabled());
    objective->setPlainText(u"Tidy the docs"_s);
    shown<QPlainTextEdit>(u"assignment-acceptance"_s)->setPlainText(u"One page\n\nNo typos"_s);
    EXPECT_TRUE(review->isEnabled());
    saveScreenshot(*window->sheetHost(), u"team-delegate"_s);

    // Registered before the question is confirmed, since sending is what posts the task. The
    // answered id is teamTaskId, so the row that follows opens the page whose answers the fixture
    // set up.
    vudi.on("POST", u"/api/agents/"_s + leadId + u"/tasks"_s,
            FakeReply::json(
                200, QJsonObject{{u"task"_s, QJsonObject{{u"id"_s, teamTaskId},
                                                         {u"objective"_s, u"Tidy the docs"_s},
                                                         {u"state"_s, u"queued"_s}}}}));
    review->click();
    auto* question = shown<QMessageBox>(u"assignment-confirm"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Send task to Tavro?"_s);
    auto* send = question->findChild<QPushButton*>(u"assignment-send"_s);
    // Sending destroys nothing, so it does not read as a destructive action.
    EXPECT_EQ(question->buttonRole(send), QMessageBox::AcceptRole);
    send->click();
    auto* row = shown<QAbstractButton>(u"assignment-task"_s);
    ASSERT_TRUE(row);
    saveScreenshot(*window->sheetHost(), u"team-delegated"_s);
    // Once sent, nothing holds the page: "Back" is on, and Escape goes back a page at a time,
    // then closes the sheet.
    EXPECT_TRUE(shown(u"navigation-back"_s)->isEnabled());
    row->click();
    EXPECT_TRUE(shown(u"task-page"_s));
    EXPECT_EQ(timesShown(u"Task"_s), 1);
    SheetHost* sheet = window->sheetHost();
    const auto escape = [sheet] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(sheet, &press);
    };
    // Each Escape must take exactly one page off the stack: from depth 3, two presses leave the
    // first page. The assertion also ends the test when a press does nothing, where the loop would
    // otherwise run on.
    while (auto* stack = sheet->findChild<NavigationStack*>()) {
        if (stack->depth() < 2 || !stack->isVisible())
            break;
        const int depth = stack->depth();
        escape();
        ASSERT_EQ(stack->depth(), depth - 1);
    }
    escape();
    EXPECT_TRUE(waitUntil([&] { return !window->view().sheet(); }));
}

TEST_F(TeamWidgetTest, APersonAddsACoworkerFromTheTeamHome)
{
    PartWrites::setModels(*workspace,
                          {Record(teamObject(R"({"id": "m1", "label": "Model one"})"))});
    ASSERT_TRUE(openTeam());
    shown<QAbstractButton>(u"team-add"_s)->click();
    auto* name = shown<QLineEdit>(u"coworker-name"_s);
    ASSERT_TRUE(name);
    auto* save = shown<QPushButton>(u"coworker-save"_s);
    EXPECT_EQ(save->text(), u"Add coworker"_s);
    EXPECT_FALSE(save->isEnabled());
    typeInto(*name, u"Scout"_s);
    EXPECT_TRUE(save->isEnabled());
    saveScreenshot(*name->window(), u"team-coworker-new"_s);

    vudi.on("POST", u"/api/agents"_s,
            FakeReply::json(200, QJsonObject{{u"agent"_s, QJsonObject{{u"id"_s, specialistId},
                                                                      {u"name"_s, u"Scout"_s}}}}));
    save->click();
    auto* created = shown<QLabel>(u"coworker-created"_s);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->text(), u"✓ Scout was created"_s);
    EXPECT_TRUE(name->text().isEmpty());
}

TEST_F(TeamWidgetTest, APersonOpensACoworkersProfileFromItsPage)
{
    // The roster keeps the plain coworker; these further fields come with the read of the single
    // one. Revision 4 recurs in the deletion answer below.
    QJsonObject mira = specialistAgent();
    mira.insert(u"canManage"_s, true);
    mira.insert(u"revision"_s, 4);
    mira.insert(u"handle"_s, u"mira"_s);
    vudi.on("GET", u"/api/agents/"_s + specialistId,
            FakeReply::json(200, QJsonObject{{u"agent"_s, mira}}));
    vudi.on("POST", u"/api/agents/sharing"_s,
            FakeReply::json(200, QJsonObject{{u"sharing"_s, teamObject(R"({"personal": true})")}}));
    ASSERT_TRUE(openTeam());
    shown<QAbstractButton>(u"team-agent-"_s + specialistId)->click();
    shown<QAbstractButton>(u"agent-profile"_s)->click();
    auto* sees = shown<QLabel>(u"coworker-sees"_s);
    ASSERT_TRUE(sees);
    // The label can be on view before the sharing answer has arrived, so its text is waited for.
    EXPECT_TRUE(waitUntil([&] { return asRead(sees->text()) == u"Personal"_s; }));
    EXPECT_EQ(shown<QPushButton>(u"coworker-save"_s)->text(), u"Save"_s);
    saveScreenshot(*sees->window(), u"team-coworker-profile"_s);

    vudi.on("GET", u"/api/agents/"_s + specialistId + u"/deletion"_s,
            FakeReply::json(200,
                            QJsonObject{{u"deletion"_s, teamObject(R"({"revision": 4, "liveTask": 1,
                                                             "homes": {"own": 1}})")}}));
    vudi.on("DELETE", u"/api/agents/"_s + specialistId, FakeReply::json(200, QJsonObject()));
    QWidget* profileSheet = sees->window();
    shown<QPushButton>(u"coworker-delete"_s)->click();
    auto* question = shown<QMessageBox>(u"coworker-deletion"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), composed(u"Delete %1?"_s, {u"Mira"_s}));
    saveScreenshot(*question, u"team-coworker-delete"_s);
    // Taken before the click that deletes the coworker. It turns null if the sheet is destroyed,
    // so the wait accepts a sheet that is gone or merely hidden without touching a dead widget.
    const QPointer<QWidget> sheet(profileSheet);
    question->findChild<QPushButton*>(u"coworker-delete-all"_s)->click();
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    // The deletion must be the last request sent, with the choice made by the coworker-delete-all
    // button carried in the query as homes=delete.
    const FakeRequest deleted = vudi.requests().last();
    EXPECT_EQ(deleted.method, "DELETE");
    EXPECT_EQ(deleted.query.value(u"homes"_s), u"delete"_s);
}

// The coworker's name is server text: a name holding a link is no link in the consent question.
TEST_F(TeamWidgetTest, APersonChangesAnAccessRuleFromACoworkersPage)
{
    const QString name = u"Mira "_s + HostileText::link();
    // Three shapes of line: chat_post does not apply and gives its reason, web_content has a
    // confirm text and a rule id, decide has just a setting.
    QJsonArray lines{teamObject(R"({"permission": "chat_post", "applies": false,
                                    "because": "Only the lead posts in your chats."})"),
                     teamObject(R"({"permission": "web_content", "setting": "ask",
                                    "confirm": "I trust pages", "revision": 1, "ruleId": "r1"})"),
                     teamObject(R"({"permission": "decide", "setting": "ask"})")};
    vudi.on("GET", u"/api/access/coworkers/"_s + specialistId,
            FakeReply::json(
                200, QJsonObject{{u"coworker"_s,
                                  QJsonObject{{u"name"_s, name}, {u"projectName"_s, u"Atlas"_s}}},
                                 {u"lines"_s, lines}}));
    vudi.on("PUT", u"/api/access/rule"_s, FakeReply::json(200, QJsonObject()));
    ASSERT_TRUE(openTeam());
    shown<QAbstractButton>(u"team-agent-"_s + specialistId)->click();
    shown<QAbstractButton>(u"agent-access"_s)->click();
    auto* web = shown<QToolButton>(u"access-web_content"_s);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->text(), u"Ask every time"_s);
    EXPECT_TRUE(shown(u"access-off-chat_post"_s));
    EXPECT_TRUE(shown(u"access-note"_s));
    saveScreenshot(*web->window(), u"team-access"_s);

    // Remembered so that picking a menu entry can be shown to send nothing until the question is
    // answered.
    const qsizetype before = vudi.requests().size();
    // The fourth entry is the one that leads to the question, so this index depends on the menu's
    // order.
    web->menu()->actions().at(3)->trigger();
    auto* question = shown<QMessageBox>(u"access-confirm"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Allow without asking?"_s);
    EXPECT_TRUE(question->informativeText().contains(name));
    // A label left on automatic format could turn markup in the name into a link. Labels that do
    // not hold the name are passed over, so the fixed parts of the question may use another
    // format.
    for (QLabel* label : question->findChildren<QLabel*>()) {
        if (!label->text().contains(name))
            continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
    }
    EXPECT_TRUE(sheetFaults(*question).isEmpty())
        << sheetFaults(*question).join(u"\n"_s).toStdString();
    EXPECT_EQ(vudi.requests().size(), before);
    question->findChild<QPushButton*>(u"access-allow"_s)->click();
    // Looks through all requests since the count was taken, because the PUT need not be the last
    // one.
    ASSERT_TRUE(waitUntil([&] {
        for (const FakeRequest& sent : vudi.requests().mid(before))
            if (sent.method == "PUT")
                return true;
        return false;
    }));
}

// What the home draws for each status: the team's own buttons only with "team", only the notice
// when the lead agent is off; the window's "inbox" sheet opens on the attention panel.
TEST_F(TeamWidgetTest, TheStatusDecidesWhatTheHomeShows)
{
    struct Case
    {
        const char* name;
        const char* status;
        QString sheet;
        QStringList visible;
        QStringList hidden;
    };
    // A missing enabled outweighs team: the last row has team true and still expects the notice in
    // place of the home's view.
    const std::vector<Case> cases{
        {"team on",
         R"({"enabled": true, "team": true})",
         u"team"_s,
         {u"team-view"_s, u"team-add"_s, u"team-manage"_s, u"team-skills"_s},
         {u"team-unavailable"_s}},
        {"team off",
         R"({"enabled": true})",
         u"team"_s,
         {u"team-view"_s},
         {u"team-add"_s, u"team-manage"_s, u"team-skills"_s, u"team-unavailable"_s}},
        {"inbox without team",
         R"({"enabled": true})",
         u"inbox"_s,
         {u"team-review"_s, u"team-item-0"_s},
         {u"team-updates"_s, u"team-agent-"_s + leadId}},
        {"lead agent off",
         R"({"team": true})",
         u"team"_s,
         {u"team-unavailable"_s},
         {u"team-view"_s, u"team-add"_s}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Replaced before the sheet opens, so that the home's first read of the status finds this
        // case's answer.
        answerTeam(teamObject(entry.status));
        window->view().setSheet(Sheet(entry.sheet));
        auto* home = shown<TeamViewWidget>(u"team-home"_s);
        ASSERT_TRUE(home);
        ASSERT_TRUE(waitUntil([&] { return !home->view().loading(); }));
        settle();
        // Several widgets may share a name, so one visible match is enough. A name with no widget
        // at all counts as not showing, which lets the hidden lists name widgets that were not
        // created.
        const auto showing = [home](const QString& name) {
            const QList<QWidget*> found = home->findChildren<QWidget*>(name);
            return std::any_of(found.begin(), found.end(),
                               [](const QWidget* widget) { return widget->isVisible(); });
        };
        for (const QString& name : entry.visible)
            EXPECT_TRUE(showing(name)) << name.toStdString();
        for (const QString& name : entry.hidden)
            EXPECT_FALSE(showing(name)) << name.toStdString();
        // Closed before the next case, so that shown() does not pick up this home with the earlier
        // status.
        window->view().setSheet(std::nullopt);
        settle();
    }
}

} // namespace TeamWidgetTestLocal
