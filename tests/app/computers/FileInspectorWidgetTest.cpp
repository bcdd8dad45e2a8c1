/*
 * Walks through the file inspector of one chat as a person would: the list of changes, a file's
 * diff, its next page, the files view and back again. The fixture gives fixed answers for the
 * three session routes, and open() builds the widget through the screen registry. Since content
 * loads after each click, the test waits for a named widget to become visible before reading it,
 * then checks the texts and the requests that were sent.
 */
#include "app/computers/FileInspectorWidget.h"
#include "app/computers/ComputerScreens.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "tests/app/computers/ComputersFixture.h"
#include "tests/support/Screenshot.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace FileInspectorWidgetTestLocal {

class FileInspectorWidgetTest : public ComputersFixture
{
protected:
    FileInspectorWidgetTest()
    {
        vudi.on("GET", u"/api/voda/sessions/c1/changes"_s,
                FakeReply::json(200, QByteArray(R"({"changes": {"complete": false, "more": 2,
                    "files": [{"path": "src/main.cpp", "change": "modified"},
                              {"path": "README.md", "change": "added"}]}})")));
        // The raw string needs the json delimiter because the line " int main()" contains a
        // closing bracket followed by a quote, which would end a plain raw string.
        vudi.on("GET", u"/api/voda/sessions/c1/diff"_s,
                FakeReply::json(200, QByteArray(R"json({"pages": 3, "hunks": [
                    {"oldStart": 10, "newStart": 10, "lines": [" int main()", "-  return 1;",
                     "+  return 0;", " <b>kept</b>"]}]})json")));
        vudi.on("GET", u"/api/voda/sessions/c1/files"_s,
                FakeReply::json(200, QByteArray(R"({"kind": "file", "binary": true,
                    "content": "ignored"})")));
    }

    // Counts only visible widgets, because a hidden one may carry the same name; if several are
    // visible, the last one found is used. Null means not shown yet, which is what the waits below
    // poll for.
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        Widget* found = nullptr;
        for (Widget* widget : inspector->findChildren<Widget*>(name))
            if (widget->isVisible())
                found = widget;
        return found;
    }

    // Goes through the registry instead of naming the widget class, so the test also covers its
    // registration. The widget is made without a parent, and the unique_ptr owns it.
    void open()
    {
        registerComputerScreens(screens);
        const ConversationSheetRequest request{*workspace, Record(QJsonObject{{u"id"_s, u"c1"_s}}),
                                               [this] {
                                                   ++closed;
                                               }};
        inspector.reset(screens.make(ConversationSheetRequest::fileInspector(), request, nullptr));
        inspector->resize(560, 520);
        inspector->show();
    }

    ScreenRegistry screens;
    std::unique_ptr<QWidget> inspector;
    int closed = 0;
};

TEST_F(FileInspectorWidgetTest, APersonReadsAChangedFilesDiffPageByPage)
{
    open();
    ASSERT_TRUE(dynamic_cast<FileInspectorWidget*>(inspector.get()));
    ASSERT_TRUE(waitUntil([&] { return find(u"voda-change-0"_s) != nullptr; }));
    // This line follows from "complete": false in the changes answer.
    EXPECT_EQ(find<QLabel>(u"voda-changes-status"_s)->text(),
              u"Partial coverage. Some changes may be missing."_s);
    saveScreenshot(*inspector, u"review-changes"_s);

    find(u"voda-change-0"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QPlainTextEdit>(u"voda-diff"_s) != nullptr; }));
    const QPlainTextEdit* diff = find<QPlainTextEdit>(u"voda-diff"_s);
    // The first line is built from the hunk's oldStart and newStart, with U+2212 as the minus
    // sign. The <b> tags must appear as typed, which shows that file content is not treated as
    // markup.
    EXPECT_EQ(diff->toPlainText(),
              u"@@ \u221210 +10 @@\n int main()\n-  return 1;\n+  return 0;\n <b>kept</b>"_s);
    // The label counts from 1 while requests count from 0, so after the next click "2 / 3" goes
    // with page=1 in the query. On the first page there is nothing before it, so the previous
    // button is disabled.
    EXPECT_EQ(find<QLabel>(u"voda-page"_s)->text(), u"1 / 3"_s);
    EXPECT_FALSE(find(u"voda-previous"_s)->isEnabled());
    saveScreenshot(*inspector, u"review-diff"_s);

    find(u"voda-next"_s)->click();
    // The label is looked up again on every try, and its absence just means to keep waiting.
    ASSERT_TRUE(waitUntil([&] {
        return find<QLabel>(u"voda-page"_s) && find<QLabel>(u"voda-page"_s)->text() == u"2 / 3"_s;
    }));
    const QList<FakeRequest> diffs = vudi.requestsTo(u"/api/voda/sessions/c1/diff"_s);
    ASSERT_EQ(diffs.size(), 2);
    EXPECT_EQ(diffs.last().query.value(u"page"_s), u"1"_s);
    EXPECT_EQ(diffs.last().query.value(u"path"_s), u"src/main.cpp"_s);

    find(u"review-files"_s)->click();
    // The answer marks the file as binary, so its content field is passed over and this message
    // takes its place.
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>(u"voda-no-preview"_s) != nullptr; }));
    EXPECT_EQ(find<QLabel>(u"voda-no-preview"_s)->text(),
              u"A text preview is unavailable for this file."_s);
    find(u"review-changes"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"voda-change-0"_s) != nullptr; }));
    // Coming back to the changes loads them again instead of reusing the first answer.
    EXPECT_EQ(vudi.requestsTo(u"/api/voda/sessions/c1/changes"_s).size(), 2);
    find(u"review-done"_s)->click();
    EXPECT_EQ(closed, 1);
}

} // namespace FileInspectorWidgetTestLocal
