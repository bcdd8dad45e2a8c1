#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/research/ResearchScreens.h"
#include "app/research/ResearchSheetWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "app/workspace/OpenChat.h"
#include "tests/app/research/ResearchFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

namespace ResearchWidgetTestLocal {

const QString listPath = u"/api/research"_s;
const QString runPath = u"/api/research/"_s + researchRunId;

// Typed as a person types, so the field's edits reach the screen.
void typeInto(QWidget* field, const QString& text)
{
    ASSERT_TRUE(field);
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

QJsonObject researchState(const QJsonArray& runs)
{
    return QJsonObject{{u"connected"_s, true},
                       {u"enabled"_s, true},
                       {u"url"_s, u"https://vantry.example.com"_s},
                       {u"tasks"_s, QJsonArray{QJsonObject{{u"id"_s, u"t1"_s},
                                                           {u"title"_s, u"Solid-state cells"_s},
                                                           {u"project_slug"_s, u"energy"_s},
                                                           {u"status"_s, u"queued"_s}}}},
                       {u"runs"_s, runs}};
}

class ResearchWidgetTest : public ResearchFixture
{
protected:
    ResearchWidgetTest()
    {
        registerWindowScreens(screens);
        registerResearchScreens(screens);
        const QJsonObject running =
            withFields(acceptedRun(), {{u"id"_s, u"9e8d7c6b-5a49-4382-8716-5a4938271605"_s},
                                       {u"title"_s, u"Grid storage"_s},
                                       {u"state"_s, u"running"_s},
                                       {u"outcome"_s, u""_s},
                                       {u"attempt"_s, 2}});
        vudi.on("GET", listPath,
                FakeReply::json(200, researchState(QJsonArray{acceptedRun(), running})));
        PartWrites::setProjects(*workspace, {Record(QJsonObject{{u"id"_s, researchProjectId},
                                                                {u"name"_s, u"Supply chain"_s},
                                                                {u"role"_s, u"owner"_s}})});
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 760);
        window->show();
    }

    ~ResearchWidgetTest() override { window.reset(); }

    ResearchSheetWidget* sheet() const
    {
        SheetHost* host = window->sheetHost();
        return host ? host->findChild<ResearchSheetWidget*>() : nullptr;
    }

    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return sheet() ? sheet()->findChild<Widget*>(name) : nullptr;
    }

    template <class Widget = QPushButton> Widget* visible(const QString& name) const
    {
        if (!sheet())
            return nullptr;
        for (Widget* widget : sheet()->findChildren<Widget*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    void openRun(const QString& id = researchRunId)
    {
        window->view().setSheet(Sheet(u"tools"_s));
        ASSERT_TRUE(window->sheetHost());
        auto* row = window->sheetHost()->findChild<QPushButton*>(u"tools-research"_s);
        ASSERT_TRUE(row);
        row->click();
        ASSERT_TRUE(sheet());
        ASSERT_TRUE(waitUntil([&] { return visible(u"research-run-"_s + researchRunId); }));
        saveScreenshot(*sheet(), u"research"_s);
        visible(u"research-run-"_s + id)->click();
        ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(u"research-run-state"_s) != nullptr; }));
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(ResearchWidgetTest, APersonOpensARunsChatFromTheToolsSheet)
{
    openRun();
    EXPECT_EQ(visible<QLabel>(u"research-run-state"_s)->text(), u"Accepted"_s);
    EXPECT_EQ(visible<QLabel>(u"research-run-project"_s)->text(), u"Supply chain"_s);
    EXPECT_FALSE(visible(u"research-stop"_s));
    saveScreenshot(*sheet(), u"research-run"_s);

    EXPECT_TRUE(visible(u"research-open-task"_s));

    visible(u"research-open-chat"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return window->sheetHost() == nullptr; }));
    EXPECT_EQ(workspace->openChat().selected(), u"chat-research"_s);
    EXPECT_EQ(workspace->chatList().chats().value(0).text(u"researchRunId"_s), researchRunId);
}

TEST_F(ResearchWidgetTest, ARunningRunStopsOnlyOnceThePersonConfirms)
{
    const QString running = u"9e8d7c6b-5a49-4382-8716-5a4938271605"_s;
    const QString stopPath = u"/api/research/"_s + running + u"/stop"_s;
    vudi.on("POST", stopPath, FakeReply::json(200, QJsonObject{}));
    openRun(running);
    EXPECT_EQ(visible<QLabel>(u"research-run-attempt"_s)->text(), u"2"_s);
    visible(u"research-stop"_s)->click();
    auto* asked = sheet()->findChild<QMessageBox*>(u"research-stop-confirm"_s);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text(), u"Stop this research run?"_s);
    asked->reject();
    settle();
    EXPECT_TRUE(vudi.requestsTo(stopPath).isEmpty());

    visible(u"research-stop"_s)->click();
    asked = nullptr;
    for (QMessageBox* box : sheet()->findChildren<QMessageBox*>(u"research-stop-confirm"_s))
        if (box->isVisible())
            asked = box;
    ASSERT_TRUE(asked);
    asked->findChild<QPushButton*>(u"research-stop-confirmed"_s)->click();
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel* label : sheet()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == u"Stopping"_s)
                return true;
        return false;
    }));
    EXPECT_EQ(vudi.requestsTo(stopPath).size(), 1);
}

TEST_F(ResearchWidgetTest, APersonQueuesAFollowUpAndReturnsToTheRun)
{
    vudi.on("POST", runPath + u"/continue"_s, FakeReply::json(200, QJsonObject{}));
    openRun();
    ASSERT_TRUE(visible(u"research-continue"_s));
    visible(u"research-continue"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(u"research-follow-title"_s); }));
    EXPECT_EQ(visible<QLineEdit>(u"research-follow-title"_s)->text(),
              u"Follow-up: Battery suppliers"_s);
    visible<QPlainTextEdit>(u"research-follow-objective"_s)->setPlainText(u"Korean makers"_s);
    visible<QPlainTextEdit>(u"research-follow-acceptance"_s)
        ->setPlainText(u"Five makers\nSources cited"_s);
    saveScreenshot(*sheet(), u"research-follow-up"_s);
    const qsizetype listLoads = vudi.requestsTo(listPath).size();
    visible(u"research-follow-queue"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !visible<QLineEdit>(u"research-follow-title"_s); }));
    EXPECT_TRUE(visible(u"research-continue"_s));
    EXPECT_GT(vudi.requestsTo(listPath).size(), listLoads);
    EXPECT_EQ(vudi.requestsTo(runPath + u"/continue"_s).value(0).json().value(u"acceptance"_s),
              (QJsonArray{u"Five makers"_s, u"Sources cited"_s}));
}

TEST_F(ResearchWidgetTest, APersonPublishesAChosenFileToTheProject)
{
    vudi.on("GET", runPath + u"/files"_s,
            FakeReply::json(
                200, QJsonObject{{u"entries"_s, QJsonArray{QJsonObject{{u"name"_s, u"data"_s},
                                                                       {u"type"_s, u"dir"_s}},
                                                           QJsonObject{{u"name"_s, u"report.md"_s},
                                                                       {u"type"_s, u"file"_s},
                                                                       {u"size"_s, 48213}}}}}));
    vudi.on("POST", runPath + u"/publish"_s, FakeReply::json(200, QJsonObject{}));
    openRun();
    visible(u"research-publish"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible(u"research-entry-outputs/report.md"_s); }));
    visible(u"research-entry-outputs/report.md"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible(u"research-publish-send"_s); }));
    saveScreenshot(*sheet(), u"research-publish"_s);

    QJsonObject published = acceptedRun();
    published.insert(u"publishedPaths"_s, QJsonArray{u"outputs/report.md"_s});
    vudi.on("GET", listPath, FakeReply::json(200, researchState(QJsonArray{published})));
    visible(u"research-publish-send"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(u"research-run-published"_s); }));
    EXPECT_EQ(visible<QLabel>(u"research-run-published"_s)->text(), u"report.md"_s);
    EXPECT_FALSE(visible(u"research-publish"_s));
    EXPECT_EQ(vudi.requestsTo(runPath + u"/publish"_s).value(0).json(),
              (QJsonObject{{u"paths"_s, QJsonArray{u"outputs/report.md"_s}}}));
}

TEST_F(ResearchWidgetTest, APersonConnectsTheirNotebookFromTheResearchListAndSavesOptions)
{
    vudi.on("GET", listPath, FakeReply::json(200, QJsonObject{{u"runs"_s, QJsonArray{}}}));
    vudi.on("GET", u"/api/research/connection"_s, FakeReply::json(200, QJsonObject{}));
    window->view().setSheet(Sheet(u"tools"_s));
    window->sheetHost()->findChild<QPushButton*>(u"tools-research"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible(u"research-connect"_s); }));
    EXPECT_EQ(visible<QLabel>(u"research-no-runs"_s)->text(), u"No research runs yet."_s);
    visible(u"research-connect"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(u"vantry-url"_s); }));
    EXPECT_FALSE(visible(u"vantry-connect"_s)->isEnabled());
    typeInto(visible<QLineEdit>(u"vantry-url"_s), u"vantry.example.com"_s);
    typeInto(visible<QLineEdit>(u"vantry-key"_s), u"vtk_live_4f9a7c21"_s);
    ASSERT_TRUE(visible(u"vantry-connect"_s)->isEnabled());

    vudi.on("PUT", u"/api/research/connection"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on(
        "GET", u"/api/research/connection"_s,
        FakeReply::json(
            200,
            QJsonObject{{u"connection"_s, QJsonObject{{u"url"_s, u"https://vantry.example.com"_s},
                                                      {u"enabled"_s, true},
                                                      {u"keyName"_s, u"voda"_s},
                                                      {u"concurrency"_s, 2}}},
                        {u"projects"_s, QJsonArray{QJsonObject{{u"id"_s, researchProjectId},
                                                               {u"name"_s, u"Supply chain"_s}}}}}));
    visible(u"vantry-connect"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(u"vantry-status"_s); }));
    EXPECT_EQ(visible<QLabel>(u"vantry-status"_s)->text(), u"Connected \u00b7 \u2068voda\u2069"_s);
    EXPECT_TRUE(visible<QLineEdit>(u"vantry-key"_s) == nullptr);
    EXPECT_EQ(visible<QLabel>(u"research-runs"_s)->text(), u"Runs at once \u00b7 2"_s);
    saveScreenshot(*sheet(), u"research-connection"_s);

    vudi.on("PATCH", u"/api/research/connection"_s, FakeReply::json(200, QJsonObject{}));
    visible(u"research-runs-more"_s)->click();
    visible(u"research-save-options"_s)->click();
    const auto patched = [&] {
        for (const FakeRequest& request : vudi.requestsTo(u"/api/research/connection"_s))
            if (request.method == "PATCH")
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(patched));
    QJsonObject sent;
    for (const FakeRequest& request : vudi.requestsTo(u"/api/research/connection"_s))
        if (request.method == "PATCH")
            sent = request.json();
    EXPECT_EQ(sent,
              (QJsonObject{{u"harness"_s, u"pi"_s},
                           {u"model"_s, u""_s},
                           {u"concurrency"_s, 3},
                           {u"windowStart"_s, u""_s},
                           {u"windowEnd"_s, u""_s},
                           {u"timeZone"_s, QString::fromUtf8(QTimeZone::systemTimeZoneId())}}));
}

} // namespace ResearchWidgetTestLocal
