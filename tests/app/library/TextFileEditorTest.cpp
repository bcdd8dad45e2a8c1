/*
 * Exercises the editor's state without any widgets: opening, dirty tracking, saving, conflicts and
 * discarding, against a fake server. The opened helper loads a document, the save helper runs one
 * save to its end, and baseOf reads which version that save claimed to be based on. The thread
 * through the tests is that base: a successful save moves it to the text just sent, a conflict
 * leaves it alone, and a reload takes it from the server. Callbacks passed in the request let the
 * tests count saves, collect copied text and observe closing.
 */
#include "app/library/TextFileEditor.h"
#include "app/kit/ScreenActivity.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace TextFileEditorTestLocal {

const QString chat = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString content = u"/api/chats/"_s + chat + u"/files/content"_s;
const QString upload = u"/api/chats/"_s + chat + u"/files/upload"_s;
const QString raw = u"/api/chats/"_s + chat + u"/files/raw"_s;
// The editor supplies this sentence itself. The fake server's conflict reply says only "Changed.",
// and that text must not reach the user.
const QString conflictSentence =
    u"This file changed since you opened it. Copy your text, reload and apply it again."_s;

// With vouched false the reply leaves out sha256, which is how a server that gives no digest looks
// to the editor.
FakeReply contentAnswer(const QString& text, bool vouched = true)
{
    const QByteArray bytes = text.toUtf8();
    QJsonObject answer{{u"content"_s, text}, {u"size"_s, bytes.size()}};
    if (vouched)
        answer.insert(u"sha256"_s, TextDocument::digest(bytes));
    return FakeReply::json(200, answer);
}

// Callers pass the byte length of the text being saved, such as 3 for "new" and 5 for "newer".
FakeReply savedAnswer(qint64 size)
{
    const QJsonObject file{{u"path"_s, u"docs/notes.md"_s}, {u"size"_s, size}};
    return FakeReply::json(200, QJsonObject{{u"files"_s, QJsonArray{file}}});
}

class TextFileEditorTest : public WorkspaceFixture
{
protected:
    // The callbacks capture the fixture, so the returned editor must not outlive it. Waiting for
    // document() rather than for some text also works for an empty file, where the text looks the
    // same before and after loading.
    std::unique_ptr<TextFileEditor> opened(const QString& text, bool vouched = true)
    {
        vudi.on("GET", content, contentAnswer(text, vouched));
        auto editor = std::make_unique<TextFileEditor>(TextEditorRequest{
            api,
            TextDocument::Workspace{chat, u"docs/notes.md"_s},
            [this]() -> QCoro::Task<void> {
                ++saves;
                co_return;
            },
            {},
            [this](const QString& text) { copied.append(text); },
        });
        editor->appear();
        EXPECT_TRUE(waitUntil([&] { return editor->document().has_value(); }));
        return editor;
    }

    // Saves and waits for the save to end.
    void save(TextFileEditor& editor)
    {
        // The editor must turn busy inside save() itself. If it did so later, the wait below could
        // succeed before the save had begun. The text therefore has to be savable when this is
        // called.
        editor.save();
        ASSERT_TRUE(editor.activity().busy());
        ASSERT_TRUE(waitUntil([&] { return !editor.activity().busy(); }));
    }

    // Writes count from 0 and include the refused ones. For a write that was not made, value()
    // yields a default request, so the comparison fails instead of reading out of range.
    QString baseOf(int write) const
    {
        return vudi.requestsTo(upload).value(write).query.value(u"baseSha256"_s);
    }

    int saves = 0;
    QStringList copied;
};

// Dirty means the text differs from the document: typing the opened text back is clean again.
TEST_F(TextFileEditorTest, DirtyFollowsTheTextAgainstTheOpenedDocument)
{
    // The empty original checks that an opened empty file is told apart from no file: adding "!"
    // makes it dirty, and removing it makes it clean again.
    for (const QString& original : {QString(), u"hello"_s}) {
        SCOPED_TRACE(original.toStdString());
        const auto editor = opened(original);
        EXPECT_EQ(editor->text(), original);
        EXPECT_FALSE(editor->dirty());
        EXPECT_FALSE(editor->canSave());
        EXPECT_EQ(editor->title(), u"notes.md"_s);

        editor->setText(original + u"!"_s);
        EXPECT_TRUE(editor->dirty());
        EXPECT_TRUE(editor->canSave());
        EXPECT_EQ(editor->title(), u"• notes.md"_s);

        editor->setText(original);
        EXPECT_FALSE(editor->dirty());
        EXPECT_FALSE(editor->canSave());
        EXPECT_EQ(editor->title(), u"notes.md"_s);
    }
}

TEST_F(TextFileEditorTest, AFailedOpenShowsTheProblemUntilARetryOpens)
{
    vudi.on("GET", content, FakeReply::error(500, u"The disk is gone."_s, u"io"_s));
    TextFileEditor editor(
        TextEditorRequest{api, TextDocument::Workspace{chat, u"docs/notes.md"_s}, {}, {}, {}});
    editor.appear();
    ASSERT_TRUE(waitUntil([&] { return editor.activity().problem().has_value(); }));
    EXPECT_EQ(editor.problemLine(), u"The disk is gone."_s);
    EXPECT_FALSE(editor.document());
    // Without a document there is no file name to show, so the title falls back to a general one.
    EXPECT_EQ(editor.title(), u"Text file"_s);
    EXPECT_FALSE(editor.canSave());
    // There is no document to compare with, so typed text does not count as dirty and save() does
    // nothing. Checking busy right after is enough, because a save that starts turns busy at once.
    editor.setText(u"typed"_s);
    EXPECT_FALSE(editor.dirty());
    editor.save();
    EXPECT_FALSE(editor.activity().busy());

    vudi.on("GET", content, contentAnswer(u"back"_s));
    editor.open();
    // Checked without waiting: a new open clears the old problem as it starts, not when its answer
    // arrives.
    EXPECT_FALSE(editor.activity().problem());
    ASSERT_TRUE(waitUntil([&] { return editor.document().has_value(); }));
    EXPECT_EQ(editor.text(), u"back"_s);
    EXPECT_FALSE(editor.dirty());
}

// Two opens close together (a double "Retry"): the one started last decides, whichever answers
// last.
TEST_F(TextFileEditorTest, TheLatestOpenWins)
{
    // The handler stays registered with the fake server after this test's locals are gone, so the
    // counter is shared with it rather than captured by reference.
    auto asked = std::make_shared<int>(0);
    vudi.on("GET", content, [asked](const FakeRequest&) {
        ++*asked;
        // The first request's answer is held back until releaseOldest, while the second is
        // answered at once. That makes the older open finish last.
        return *asked == 1 ? contentAnswer(u"first"_s).held() : contentAnswer(u"second"_s);
    });
    TextFileEditor editor(
        TextEditorRequest{api, TextDocument::Workspace{chat, u"docs/notes.md"_s}, {}, {}, {}});
    editor.open();
    // The second open waits until the first request has reached the server; otherwise the two
    // could arrive in either order and the held answer might belong to the wrong one.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    editor.open();
    ASSERT_TRUE(waitUntil([&] { return editor.document().has_value(); }));
    EXPECT_EQ(editor.text(), u"second"_s);
    // The edit makes a late overwrite visible in the text as well as in the document.
    editor.setText(u"second, edited"_s);

    vudi.releaseOldest(content);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 0; }));
    // The stale answer was on the wire before this request left, so it has been read by now.
    vudi.on("GET", u"/api/ping"_s, FakeReply::json(200, QJsonObject{}));
    awaitTask(api->call(u"/api/ping"_s, u"GET"_s));
    EXPECT_EQ(editor.document()->text, u"second"_s);
    EXPECT_EQ(editor.text(), u"second, edited"_s);
}

// The text sent is the text at the press; what is typed meanwhile stays unsaved, and the next
// save goes against the base of this editor's own save.
TEST_F(TextFileEditorTest, ASaveSendsTheTextAtThePressAndMovesTheBase)
{
    const auto editor = opened(u"old"_s);
    vudi.on("POST", upload, savedAnswer(3));
    editor->setText(u"new"_s);
    editor->save();
    // No events run between the press and this change, so the save is still under way when the
    // text moves on.
    editor->setText(u"newer"_s);
    ASSERT_TRUE(waitUntil([&] { return !editor->activity().busy(); }));

    ASSERT_EQ(vudi.requestsTo(upload).size(), 1);
    // The blank line before and the line break after mark the edges of the uploaded part.
    // Searching for "new" alone would also match "newer" and hide the mistake this test looks for.
    EXPECT_TRUE(vudi.requestsTo(upload).first().body.contains("\r\n\r\nnew\r\n"));
    EXPECT_EQ(baseOf(0), TextDocument::digest("old"));
    EXPECT_EQ(editor->document()->text, u"new"_s);
    EXPECT_EQ(editor->text(), u"newer"_s);
    // The document is now "new" while the text is "newer", so the editor is dirty although its
    // save succeeded.
    EXPECT_TRUE(editor->dirty());
    EXPECT_EQ(saves, 1);

    vudi.on("POST", upload, savedAnswer(5));
    save(*editor);
    EXPECT_EQ(baseOf(1), TextDocument::digest("new"));
    EXPECT_FALSE(editor->dirty());
    EXPECT_EQ(saves, 2);
}

// A conflict keeps the document and its base, so every further save meets it again until a
// reload takes the newest version.
TEST_F(TextFileEditorTest, AConflictHoldsUntilTheNewestVersionIsReloaded)
{
    const auto editor = opened(u"old"_s);
    vudi.on("POST", upload, FakeReply::error(409, u"Changed."_s, u"file_changed"_s));
    editor->setText(u"mine"_s);
    // The attempt number doubles as the index of the write, since each pass makes exactly one
    // upload.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        save(*editor);
        EXPECT_TRUE(editor->conflict());
        EXPECT_EQ(editor->activity().problem(), conflictSentence);
        // While the conflict is waiting for an answer, the problem is held in the activity but
        // kept out of the problem line. keepEditing ends the conflict and lets the line appear.
        EXPECT_FALSE(editor->problemLine());
        editor->keepEditing();
        EXPECT_EQ(editor->problemLine(), conflictSentence);
        EXPECT_EQ(baseOf(attempt), TextDocument::digest("old"));
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(editor->text(), u"mine"_s);

    save(*editor);
    // Copying also answers the conflict. It hands over the user's text and leaves the editor's own
    // text as it was.
    editor->copyMyText();
    EXPECT_EQ(copied, QStringList{u"mine"_s});
    EXPECT_FALSE(editor->conflict());
    EXPECT_EQ(editor->text(), u"mine"_s);

    save(*editor);
    vudi.on("GET", content, FakeReply::error(503, u"Try later."_s, u"busy"_s));
    editor->reloadNewest();
    // The conflict ends as soon as the reload starts, before its outcome is known. When the reload
    // then fails, both the user's text and the old document must survive.
    EXPECT_FALSE(editor->conflict());
    ASSERT_TRUE(waitUntil([&] { return editor->problemLine().has_value(); }));
    EXPECT_EQ(editor->problemLine(), u"Try later."_s);
    EXPECT_EQ(editor->text(), u"mine"_s);
    EXPECT_EQ(editor->document()->text, u"old"_s);

    vudi.on("GET", content, contentAnswer(u"theirs"_s));
    editor->reloadNewest();
    // A successful reload replaces the user's text, so "mine" is gone and the editor is clean on
    // the newest version.
    ASSERT_TRUE(waitUntil([&] { return editor->text() == u"theirs"_s; }));
    EXPECT_FALSE(editor->problemLine());
    EXPECT_FALSE(editor->dirty());
    vudi.on("POST", upload, savedAnswer(7));
    editor->setText(u"theirs!"_s);
    save(*editor);
    // The four earlier saves, two in the loop and two after it, hold indexes 0 to 3, so this one
    // is write 4.
    EXPECT_EQ(baseOf(4), TextDocument::digest("theirs"));
}

TEST_F(TextFileEditorTest, AnotherFailureIsOnlyTheProblemLine)
{
    const auto editor = opened(u"old"_s);
    // The status is the same as for a conflict but the code differs. The editor must decide by the
    // code and show the server's own message.
    vudi.on("POST", upload, FakeReply::error(409, u"Locked."_s, u"locked"_s));
    editor->setText(u"mine"_s);
    save(*editor);
    EXPECT_FALSE(editor->conflict());
    EXPECT_EQ(editor->problemLine(), u"Locked."_s);
    EXPECT_TRUE(editor->dirty());
    EXPECT_EQ(saves, 0);
}

TEST_F(TextFileEditorTest, DiscardPutsTheSavedTextBackBeforeItCloses)
{
    vudi.on("GET", content, contentAnswer(u"old"_s));
    // The close callback needs the editor that is being constructed with it, so it goes through
    // this pointer, which is set before anything can close.
    TextFileEditor* shown = nullptr;
    QString textAtClose;
    // The opener sees the editor's text as it closes.
    TextFileEditor editor(TextEditorRequest{api,
                                            TextDocument::Workspace{chat, u"docs/notes.md"_s},
                                            {},
                                            [&] { textAtClose = shown->text(); },
                                            {}});
    shown = &editor;
    shown->appear();
    ASSERT_TRUE(waitUntil([&] { return shown->document().has_value(); }));
    EXPECT_EQ(shown->discardQuestion(), u"Discard your changes to notes.md?"_s);

    shown->setText(u"scribbles"_s);
    shown->askToLeave();
    EXPECT_TRUE(shown->leaving());
    shown->stay();
    EXPECT_FALSE(shown->leaving());
    EXPECT_EQ(shown->text(), u"scribbles"_s);
    // Asking to leave and then staying must not run the close callback.
    EXPECT_TRUE(textAtClose.isEmpty());

    shown->askToLeave();
    shown->discard();
    // The text is restored before the callback runs. In the opposite order the opener would see
    // "scribbles" here.
    EXPECT_EQ(textAtClose, u"old"_s);
    EXPECT_FALSE(shown->dirty());
}

// Without a digest from the server a save cannot be fully protected, and the screen says so
// for as long as it is open.
TEST_F(TextFileEditorTest, AnUnvouchedFileStaysUnprotectedAfterASave)
{
    // The raw route serves the same three bytes as the content answer, which itself comes without
    // a digest.
    vudi.on("GET", raw, FakeReply{200, "old"});
    const auto editor = opened(u"old"_s, false);
    EXPECT_TRUE(editor->unprotected());
    vudi.on("POST", upload, savedAnswer(3));
    editor->setText(u"new"_s);
    save(*editor);
    EXPECT_FALSE(editor->problemLine());
    EXPECT_FALSE(editor->dirty());
    // The flag belongs to the opened file: a save that succeeds and leaves the text clean does not
    // clear it.
    EXPECT_TRUE(editor->unprotected());
}

} // namespace TextFileEditorTestLocal
