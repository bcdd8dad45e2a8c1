/*
 * Checks how one answer from the info path becomes a fixed list of label and value rows, and how
 * the widget shows it. The rows exist before the answer too, with empty or zero values, and
 * isolation turns the server's state word into the text of the last one. The widget tests open the
 * page through the admin hub and check that leaving it and coming back builds a new widget with a
 * load of its own.
 */
#include "app/admin/AdminSystem.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminSystemWidget.h"
#include "tests/app/admin/AdminWindow.h"
#include <QLabel>
#include <QPointer>

namespace AdminSystemTestLocal {

using Rows = QList<QPair<QString, QString>>;

class AdminSystemTest : public AdminFixture
{
protected:
    AdminSystem page{api, request.account};
};

TEST_F(AdminSystemTest, IsolationLabels)
{
    // Matching is exact, including case, so "Isolated" is not recognised and reads "Unknown". The
    // word "unknown" is itself a recognised state with its own label, "Not checked yet", and must
    // not be mixed up with that fallback.
    const struct
    {
        QString state;
        QString label;
    } cases[] = {
        {u"isolated"_s, u"Isolated"_s},
        {u"unisolated"_s, u"Not isolated"_s},
        {u"unknown"_s, u"Not checked yet"_s},
        {u"Isolated"_s, u"Unknown"_s},
        {u""_s, u"Unknown"_s},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(AdminSystem::isolation(entry.state), entry.label) << entry.state.toStdString();
}

TEST_F(AdminSystemTest, RowsBeforeAndAfterTheAnswer)
{
    // The same five rows come in the same order before and after loading; only their values
    // change. With no state received, isolation reads "Unknown", just as it does for an empty
    // string.
    EXPECT_EQ(page.rows(), (Rows{{u"Background model"_s, u""_s},
                                 {u"Model gateway"_s, u""_s},
                                 {u"Sandbox image"_s, u""_s},
                                 {u"Sandboxes"_s, u"0 of 0 running"_s},
                                 {u"Isolation"_s, u"Unknown"_s}}));
    EXPECT_FALSE(page.external());
    // The two counts are joined into one row, 2 and 6 giving "2 of 6 running". The isolation state
    // sits one level down, in an object of its own.
    vudi.on("GET", u"/api/admin/info"_s,
            FakeReply::json(200, QJsonObject{{u"backgroundExternal"_s, u"yes"_s},
                                             {u"backgroundModel"_s, u"small-7b"_s},
                                             {u"litellmBaseUrl"_s, u"http://10.0.0.2:4000"_s},
                                             {u"sandboxImage"_s, u"vudi/sandbox:12"_s},
                                             {u"runningSandboxes"_s, 2},
                                             {u"maxSandboxes"_s, 6},
                                             {u"sandboxIsolation"_s,
                                              QJsonObject{{u"state"_s, u"unknown"_s}}}}));
    awaitTask(page.load());
    EXPECT_EQ(page.rows(), (Rows{{u"Background model"_s, u"small-7b"_s},
                                 {u"Model gateway"_s, u"http://10.0.0.2:4000"_s},
                                 {u"Sandbox image"_s, u"vudi/sandbox:12"_s},
                                 {u"Sandboxes"_s, u"2 of 6 running"_s},
                                 {u"Isolation"_s, u"Not checked yet"_s}}));
    // Given as text, the flag counts as false.
    EXPECT_FALSE(page.external());
}

class AdminSystemWidgetTest : public AdminWindow
{
protected:
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminSystemWidgetTest, SystemShowsTheServerSetUp)
{
    // Here backgroundExternal is a real boolean, which is what lets the label checked below
    // appear.
    vudi.on("GET", u"/api/admin/info"_s,
            FakeReply::json(200, QJsonObject{{u"backgroundExternal"_s, true},
                                             {u"backgroundModel"_s, u"gpt-small"_s},
                                             {u"litellmBaseUrl"_s, u"http://10.0.0.2:4000"_s},
                                             {u"sandboxImage"_s, u"vudi/sandbox:12"_s},
                                             {u"runningSandboxes"_s, 2},
                                             {u"maxSandboxes"_s, 6},
                                             {u"sandboxIsolation"_s,
                                              QJsonObject{{u"state"_s, u"isolated"_s}}}}));
    auto* page = openPage<AdminSystemWidget>(u"System"_s);
    ASSERT_TRUE(page);
    ASSERT_TRUE(shown<QLabel>(page, u"admin-system-external"_s));
    saveScreenshot(*window->sheetHost(), u"admin-system"_s);
}

TEST_F(AdminSystemWidgetTest, AReopenedPageStartsAfreshWithItsOwnLoad)
{
    vudi.on("GET", u"/api/admin/info"_s, FakeReply::json(200, QJsonObject{}));
    AdminViewWidget* hub = openHub();
    ASSERT_TRUE(hub);
    hub->findChild<QPushButton*>(u"admin-System"_s)->click();
    // QPointer becomes null when its widget is destroyed, so it can be tested later without
    // touching freed memory.
    const QPointer<AdminSystemWidget> first = hub->findChild<AdminSystemWidget*>();
    // The first page has to send its request before it is left; otherwise the count of 2 below
    // would not stand for one load per opening.
    ASSERT_TRUE(waitUntil([&] { return reads(u"/api/admin/info"_s) == 1; }));
    hub->stack().back();
    hub->findChild<QPushButton*>(u"admin-System"_s)->click();
    // The old widget may be destroyed only once the event loop runs, so its end is waited for
    // together with the second read.
    ASSERT_TRUE(waitUntil([&] { return reads(u"/api/admin/info"_s) == 2 && !first; }));
    // The first widget is gone by now, so the one found here is the new one.
    EXPECT_TRUE(hub->findChild<AdminSystemWidget*>());
}

} // namespace AdminSystemTestLocal
