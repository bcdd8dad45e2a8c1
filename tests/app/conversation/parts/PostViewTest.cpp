/*
 * Checks how a conversation post is drawn, from its role's title, symbol and tone up to whole
 * widgets compared as images. Fixture tests build a Post, hand it to draw, which shows it 400
 * pixels wide, and then look up the child widgets by object name. The streamed tests grow a text
 * step by step through setPost and hold the widget against a new one built from the same post,
 * both as a flat list of texts and pixel by pixel. Sizes and images mean something only once
 * layout has run, so events are processed after a widget is shown or resized and before it is
 * compared.
 */
#include "app/conversation/posts/PostView.h"
#include "app/conversation/posts/CodeBlock.h"
#include "app/conversation/posts/CodeText.h"
#include "app/conversation/posts/ConversationImageWidget.h"
#include "app/conversation/posts/PostViewWidget.h"
#include "app/conversation/posts/ProseText.h"
#include "app/conversation/posts/RoundedPanel.h"
#include "app/kit/Tone.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "tests/app/EventsSeen.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace {

// Each post starts from an empty Record and the same second argument, so two posts differ only in
// the fields set here or by the test itself.
Post makePost(const QString& role, const QString& text)
{
    Post post(Record(), QStringLiteral("p1"));
    post.role = role;
    post.text = text;
    return post;
}

// One role with what PostView must answer for it. The strings are read as UTF-8 by the test.
struct RoleCase
{
    const char* role;
    const char* title;
    const char* symbol;
    PostView::Tone tone;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoleCase. The quotes keep the empty role visible in a failure message, as "".
void PrintTo(const RoleCase& row, std::ostream* out)
{
    *out << '"' << row.role << '"';
}

class RoleTest : public testing::TestWithParam<RoleCase>
{};

// What the post shows, in the order it is laid out: each label or run of prose with the names
// of the widgets it stands in, and its text.
struct Shown
{
    // Runs parallel to widgets: index i in both lists is the same label, and the streamed test
    // relies on that.
    QStringList labels;
    // Not owned. A later setPost may delete these widgets, so pointers kept from an earlier frame
    // may be compared but not dereferenced.
    QList<QWidget*> widgets;
};

// A label's text, a run of prose's HTML or a code block's text; none for other widgets.
std::optional<QString> textOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* prose = qobject_cast<ProseText*>(widget))
        return prose->html();
    if (auto* code = qobject_cast<CodeText*>(widget))
        return code->code();
    return std::nullopt;
}

// Walks the layouts depth first, so the entries come in layout order. A label "b" with the text
// "Hi" inside a widget "a" is listed as "/a/b:Hi"; a label that moves to another parent therefore
// counts as changed even if its text stays.
void describe(QWidget& widget, Shown& shown, const QString& path = {})
{
    const QString here = path + QLatin1Char('/') + widget.objectName();
    const auto add = [&shown, &here](QWidget* shownText) {
        // The dereference needs a widget that textOf has an answer for, which both callers check
        // first.
        shown.labels.append(here + QLatin1Char(':') + *textOf(shownText));
        shown.widgets.append(shownText);
    };
    // A widget with a text is a leaf: whatever it holds inside is not listed.
    if (textOf(&widget)) {
        add(&widget);
    } else if (!widget.layout() || qobject_cast<QScrollArea*>(&widget)) {
        // Without a layout to follow, or in a scroll area, whose content is not an item of its
        // layout, the whole subtree is searched instead. Labels found this way carry the path of
        // this widget, without their own name.
        for (QWidget* inner : widget.findChildren<QWidget*>())
            if (textOf(inner))
                add(inner);
    } else {
        for (int i = 0; i < widget.layout()->count(); ++i) {
            // Spacers and nested layouts have no widget and are passed over.
            if (QWidget* item = widget.layout()->itemAt(i)->widget())
                describe(*item, shown, here);
        }
    }
}

// A text that grows by a fixed number of characters until it is whole.
struct Stream
{
    const char* name;
    QString text;
    // Characters a frame brings.
    int step;
};

void PrintTo(const Stream& row, std::ostream* out)
{
    *out << row.name;
}

class StreamedPostTest : public testing::TestWithParam<Stream>
{};

// Holds one post drawn in a window of its own. A test calls draw before it uses find or widget,
// which is null until then.
class PostViewWidgetTest : public testing::Test
{
protected:
    // Searches all levels below the post, not just its direct children. Asking for QWidget finds
    // the name on a widget of any type, which is what the checks for absence need; value(0) on an
    // empty result gives null.
    template <typename T> QList<T*> find(const QString& name) const
    {
        return widget->findChildren<T*>(name);
    }

    // Replaces the widget drawn before, if there was one. It is shown for real because isVisible
    // is false for children of a hidden window, and events are processed so that the layout has
    // its sizes when the test looks.
    void draw(Post post)
    {
        widget = std::make_unique<PostViewWidget>(
            api, std::move(post), [this](const QString& picked) { chosen.append(picked); });
        widget->resize(400, 600);
        widget->show();
        QApplication::processEvents();
    }

    // Never contacted: its port is closed and the posts here have no server photos.
    VudiAPI api{Origin(QStringLiteral("https://127.0.0.1:9")), QStringLiteral("cookie")};
    // Declared after api, so it is destroyed before the api it was built with.
    std::unique_ptr<PostViewWidget> widget;
    QStringList chosen;
};

} // namespace

TEST_P(RoleTest, LabelsTheRole)
{
    const RoleCase& row = GetParam();
    const PostView view(makePost(QString::fromUtf8(row.role), QStringLiteral("x")));
    EXPECT_EQ(view.roleTitle(), QString::fromUtf8(row.title));
    EXPECT_EQ(view.roleSymbol(), QString::fromUtf8(row.symbol));
    EXPECT_EQ(view.roleTone(), row.tone);
}

// Only the exact lower-case "user" gets the person symbol and the secondary tone: "User" has the
// same look as an unknown role. Other roles are titled word by word, with the first letter raised
// and the rest lowered, so "customRole" becomes "Customrole" and "needs input" becomes "Needs
// Input". An empty role keeps an empty title.
INSTANTIATE_TEST_SUITE_P(
    Roles, RoleTest,
    testing::Values(RoleCase{"user", "You", "person", PostView::Tone::secondary},
                    RoleCase{"assistant", "Velquarin", "sparkles", PostView::Tone::indigo},
                    RoleCase{"system", "System", "sparkles", PostView::Tone::indigo},
                    RoleCase{"customRole", "Customrole", "sparkles", PostView::Tone::indigo},
                    RoleCase{"User", "User", "sparkles", PostView::Tone::indigo},
                    RoleCase{"needs input", "Needs Input", "sparkles", PostView::Tone::indigo},
                    RoleCase{"", "", "sparkles", PostView::Tone::indigo}));

// Photos and visuals are given on purpose: a tool's post has to leave them out, along with role,
// share button and prose, so the checks for absence below have something to catch.
TEST_F(PostViewWidgetTest, AFailedToolPostShowsOnlyItsDisclosure)
{
    Post post = makePost(QStringLiteral("toolResult"), QStringLiteral("exit 1\nno such file"));
    post.tool = QStringLiteral("bash ls /nowhere");
    post.failed = true;
    post.photos = {QStringLiteral("aGVsbG8=")};
    post.visuals = {Record(QJsonObject{{QStringLiteral("title"), QStringLiteral("Chart")}})};
    draw(post);

    const auto disclosure = find<QToolButton>(QStringLiteral("post-tool"));
    ASSERT_EQ(disclosure.size(), 1);
    EXPECT_EQ(disclosure.first()->text(), post.tool);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-role")).isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-photo")).isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-share")).isEmpty());
    EXPECT_TRUE(widget->visuals().isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-prose")).isEmpty());

    // The output exists from the start but stays hidden until the disclosure is clicked, so it is
    // looked up before the click and checked on both sides of it.
    QLabel* output = find<QLabel>(QStringLiteral("post-tool-text")).value(0);
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->isVisible());
    disclosure.first()->click();
    EXPECT_TRUE(output->isVisible());
    EXPECT_EQ(output->text(), post.text);
    // Plain text keeps output that happens to contain tags or marks as it was printed.
    EXPECT_EQ(output->textFormat(), Qt::PlainText);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    EXPECT_EQ(output->font().family(), mono.family());
    EXPECT_LT(output->font().pointSizeF(), mono.pointSizeF());
    // The post is marked as failed, yet its output must not take the failure colour.
    EXPECT_NE(output->palette().color(QPalette::WindowText),
              toneColor(Tone::failure, output->palette()));
}

// With an empty text there is nothing to share and no run or code box to draw, but the role, both
// photos and the visual still appear.
TEST_F(PostViewWidgetTest, AnAnswerWithoutTextShowsPhotosAndVisualsButNoShare)
{
    Post post = makePost(QStringLiteral("assistant"), QString());
    post.photos = {QStringLiteral("aGVsbG8="), QStringLiteral("d29ybGQ=")};
    post.visuals = {Record(QJsonObject{{QStringLiteral("title"), QStringLiteral("Plan")}})};
    draw(post);

    EXPECT_EQ(find<QLabel>(QStringLiteral("post-role")).value(0)->text(),
              QStringLiteral("Velquarin"));
    EXPECT_EQ(find<ConversationImageWidget>(QStringLiteral("post-photo")).size(), 2);
    ASSERT_EQ(widget->visuals().size(), 1);
    EXPECT_TRUE(widget->visuals().first()->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-share")).isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-prose")).isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("post-code")).isEmpty());
}

// The fence splits the text in three: a run before it, the code and a run after it.
TEST_F(PostViewWidgetTest, TextIsDrawnAsProseAndCodeWithAShareOfTheSource)
{
    const QString text = QStringLiteral("Try **this**:\n```sh\nls -la\n```\nthen <b>stop</b>.");
    draw(makePost(QStringLiteral("user"), text));

    EXPECT_EQ(find<QLabel>(QStringLiteral("post-role")).value(0)->text(), QStringLiteral("You"));
    const auto prose = find<ProseText>(QStringLiteral("post-prose"));
    ASSERT_EQ(prose.size(), 2);
    EXPECT_TRUE(prose.at(0)->html().contains(QStringLiteral("<strong>this</strong>")));
    // Tags typed in a post are escaped in the HTML, so they show as characters; plainText gives
    // them back as typed.
    EXPECT_TRUE(prose.at(1)->html().contains(QStringLiteral("&lt;b&gt;stop&lt;/b&gt;")));
    EXPECT_EQ(prose.at(1)->plainText(), QStringLiteral("then <b>stop</b>."));
    const auto code = find<CodeText>(QStringLiteral("post-code-text"));
    ASSERT_EQ(code.size(), 1);
    // The fence lines, the language name and the line break before the closing fence are not part
    // of the code.
    EXPECT_EQ(code.first()->code(), QStringLiteral("ls -la"));

    QToolButton* share = find<QToolButton>(QStringLiteral("post-share")).value(0);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->text(), QStringLiteral("Share"));
    share->click();
    // The clipboard gets the Markdown source with its marks and fences, not the text as drawn.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

// The code sits on its box's tint, in light and dark alike: nothing fills a strip of its own
// colour behind the text.
TEST_F(PostViewWidgetTest, CodeIsDrawnOnItsBoxsTint)
{
    draw(makePost(QStringLiteral("assistant"), QStringLiteral("```\nls -la\n```")));
    auto* code = find<CodeText>(QStringLiteral("post-code-text")).value(0);
    ASSERT_NE(code, nullptr);
    auto* box = qobject_cast<RoundedPanel*>(
        find<QScrollArea>(QStringLiteral("post-code")).value(0)->parentWidget());
    ASSERT_NE(box, nullptr);
    // A bare panel with the box's palette and size serves as the reference. Its constructor
    // arguments have to give the same tint as the box's own, or the pixels differ for a reason
    // that has nothing to do with the text.
    RoundedPanel alone(12, 0.5);
    alone.setPalette(box->palette());
    alone.resize(box->size());
    // In the text's margin, right of its line: no glyph, only what is behind the text.
    const QPoint margin = code->mapTo(box, QPoint(code->width() - 4, 4));
    EXPECT_EQ(box->grab().toImage().pixel(margin), alone.grab().toImage().pixel(margin));
}

TEST_F(PostViewWidgetTest, AFailedPostIsRedInProseAndCodeOnly)
{
    draw(makePost(QStringLiteral("assistant"), QStringLiteral("Failed\n```\nstack\n```")));
    // A copy of the post already drawn, so that failed is the only difference and the colours have
    // to change through setPost rather than at construction.
    Post failed = widget->view().post();
    failed.failed = true;
    widget->setPost(failed);

    const QColor red = toneColor(Tone::failure, *widget);
    EXPECT_EQ(find<ProseText>(QStringLiteral("post-prose"))
                  .value(0)
                  ->palette()
                  .color(QPalette::WindowText),
              red);
    EXPECT_EQ(find<CodeText>(QStringLiteral("post-code-text"))
                  .value(0)
                  ->palette()
                  .color(QPalette::WindowText),
              red);
    // A button's text is painted with ButtonText, so that role is checked here where the labels
    // use WindowText.
    EXPECT_NE(find<QToolButton>(QStringLiteral("post-share"))
                  .value(0)
                  ->palette()
                  .color(QPalette::ButtonText),
              red);
    EXPECT_NE(
        find<QLabel>(QStringLiteral("post-role")).value(0)->palette().color(QPalette::WindowText),
        red);
}

TEST_F(PostViewWidgetTest, LongCodeScrollsSidewaysAndLongProseWraps)
{
    // Without a space in 600 characters the code line cannot wrap at a word, while the 200 short
    // words of the prose can.
    const QString longLine(600, QLatin1Char('x'));
    const QString words = QStringLiteral("word ").repeated(200);
    draw(makePost(QStringLiteral("assistant"),
                  words + QStringLiteral("\n```\n") + longLine + QStringLiteral("\n```")));

    auto* scroller = find<QScrollArea>(QStringLiteral("post-code")).value(0);
    ASSERT_NE(scroller, nullptr);
    // A maximum above zero means that the code is wider than its viewport. The width check after
    // it makes sure that the overflow stays inside the scroller and does not widen the post.
    EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(scroller->width(), widget->width());
    ProseText* prose = find<ProseText>(QStringLiteral("post-prose")).value(0);
    EXPECT_LE(prose->width(), widget->width());
    EXPECT_GT(prose->height(), 3 * prose->fontMetrics().lineSpacing());
}

// Resized, narrower and wider, taller and back, a post shows what it shows drawn anew at that
// size.
TEST_F(PostViewWidgetTest, AResizedPostShowsWhatADrawingAnewShows)
{
    const Post post = makePost(QStringLiteral("assistant"),
                               QStringLiteral("Step **one** runs `make` and waits. ").repeated(12) +
                                   QStringLiteral("\n\n") +
                                   QStringLiteral("Then [it](https://x.test) ends. ").repeated(9));
    draw(post);
    // From 400 by 600 the steps change the width alone, then the height alone, then the width
    // again, and end at the first size, so a height or line break kept from an earlier size would
    // show.
    for (const QSize size : {QSize(300, 600), QSize(300, 700), QSize(520, 700), QSize(400, 600)}) {
        widget->resize(size);
        QApplication::processEvents();
        PostViewWidget anew(api, post, {});
        anew.resize(size);
        anew.show();
        QApplication::processEvents();
        ASSERT_EQ(widget->grab().toImage(), anew.grab().toImage()) << size.width();
    }
}

TEST_F(PostViewWidgetTest, ARedrawKeepsPhotosWhoseSourceStays)
{
    Post post = makePost(QStringLiteral("assistant"), QStringLiteral("one"));
    post.photos = {QStringLiteral("aGVsbG8=")};
    draw(post);
    auto* photo = find<ConversationImageWidget>(QStringLiteral("post-photo")).value(0);
    post.text = QStringLiteral("one two");
    widget->setPost(post);
    // The same pointer proves that the photo widget was kept and not built again from the same
    // source.
    EXPECT_EQ(find<ConversationImageWidget>(QStringLiteral("post-photo")).value(0), photo);
    // The changed prose must take the place of the old run instead of joining it.
    EXPECT_EQ(find<ProseText>(QStringLiteral("post-prose")).size(), 1);
}

// Text streaming into a drawn post is drawn in place: at every frame the post shows what it
// would show drawn anew, as high and pixel for pixel, while the labels before the first one that
// changed are kept.
TEST_P(StreamedPostTest, ShowsWhatADrawingAnewShowsAndKeepsTheLabelsBefore)
{
    const Stream& row = GetParam();
    VudiAPI api(Origin(QStringLiteral("https://127.0.0.1:9")), QStringLiteral("cookie"));
    Post post = makePost(QStringLiteral("assistant"), row.text.left(row.step));
    PostViewWidget streamed(api, post, {});
    streamed.resize(400, 600);
    streamed.show();
    Shown before;
    describe(streamed, before);
    while (post.text.size() < row.text.size()) {
        // left stops at the end of the text, so a last step that reaches too far still ends the
        // loop with the whole text.
        post.text = row.text.left(post.text.size() + row.step);
        streamed.setPost(post);
        QApplication::processEvents();
        PostViewWidget anew(api, post, {});
        anew.resize(400, 600);
        anew.show();
        QApplication::processEvents();
        Shown seen;
        describe(streamed, seen);
        Shown seenAnew;
        describe(anew, seenAnew);
        ASSERT_EQ(seen.labels, seenAnew.labels) << post.text.size();
        ASSERT_EQ(streamed.heightForWidth(400), anew.heightForWidth(400)) << post.text.size();
        ASSERT_EQ(streamed.grab().toImage(), anew.grab().toImage()) << post.text.size();
        // Compares with the frame just before, up to the first label whose path or text differs.
        // From there on widgets may be new; before it each must be the very same object.
        for (qsizetype i = 0; i < seen.labels.size() && i < before.labels.size(); ++i) {
            if (seen.labels.at(i) != before.labels.at(i))
                break;
            ASSERT_EQ(seen.widgets.at(i), before.widgets.at(i))
                << "label " << i << " at " << post.text.size();
        }
        before = seen;
    }
}

// As text streams in and the post is given its new height, as the transcript gives it, the
// prose above what changed is neither squeezed nor stretched on the way: a run resized
// repaints.
TEST_P(StreamedPostTest, LeavesTheProseAboveWhatChangedAtItsSize)
{
    const Stream& row = GetParam();
    VudiAPI api(Origin(QStringLiteral("https://127.0.0.1:9")), QStringLiteral("cookie"));
    Post post = makePost(QStringLiteral("assistant"), row.text.left(row.step));
    // The post is a plain child without a layout around it, so nothing but the test sets its
    // height.
    QWidget view;
    view.resize(400, 4000);
    auto* streamed = new PostViewWidget(api, post, {}, &view);
    streamed->setGeometry(0, 0, 400, streamed->heightForWidth(400));
    view.show();
    QApplication::processEvents();
    while (post.text.size() < row.text.size()) {
        // A new recorder for each frame, so only resizes caused by this step count. Qt drops an
        // event filter when the filter object is destroyed.
        EventsSeen resized(QEvent::Resize);
        // QPointer turns null if setPost deletes a run, and such runs are skipped below. The HTML
        // is kept to tell the unchanged runs from those that were rewritten in place.
        QList<std::pair<QPointer<ProseText>, QString>> before;
        for (ProseText* run : streamed->findChildren<ProseText*>(QStringLiteral("post-prose"))) {
            run->installEventFilter(&resized);
            before.append({run, run->html()});
        }
        post.text = row.text.left(post.text.size() + row.step);
        streamed->setPost(post);
        // The new height is asked for after setPost, since it depends on the new text.
        streamed->resize(400, streamed->heightForWidth(400));
        QApplication::processEvents();
        for (const auto& [run, text] : before) {
            if (run && run->html() == text) {
                ASSERT_FALSE(resized.seen.contains(run.data()))
                    << text.toStdString() << " at " << post.text.size();
            }
        }
    }
}

// The first text has 1752 characters: at 23 a frame, frame 76 ends at 1748 and the last brings the
// remaining 4. The code block comes one character at a time, so its fences are seen half typed. In
// the third, the backtick at index 1024 waits for its partner at index 1991, which only the last
// frame brings, from 1961 characters to 1994, so that a late mark can change a paragraph far
// above.
INSTANTIATE_TEST_SUITE_P(
    Texts, StreamedPostTest,
    testing::Values(
        Stream{"prose_in_paragraphs",
               QStringLiteral("Step **one** runs `make` and waits. ").repeated(8) +
                   QStringLiteral("\n\n") +
                   QStringLiteral("Step *two* copies the output. ").repeated(30) +
                   QStringLiteral("\n\n") + QStringLiteral("Then it ends. ").repeated(40),
               23},
        Stream{"a_code_block_streams_in",
               QStringLiteral("Intro text.\n\n```sh\nls -la\nmake all\n```\nAfter the block."), 1},
        Stream{"a_later_mark_reaches_back",
               QStringLiteral("Long words here. ").repeated(60) + QStringLiteral("\n\na `b\n\n") +
                   QStringLiteral("More words. ").repeated(80) + QStringLiteral("\n\nc` d"),
               37}));
