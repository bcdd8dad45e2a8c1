/*
 * Checks which attachment sources a chat offers and how a picked photo or file ends up in the
 * chat's draft or as an error. A test lists a chat in the workspace, starts an attach task on the
 * button, runs it with awaitTask and then reads the draft and the alerts. The button is given the
 * chat list besides a chat record, and what is listed at the time of the pick decides the outcome,
 * so the list has to be set first. The chats share the id "c1", which lets one helper find the
 * draft in every test.
 */
#include "app/conversation/attachments/AttachmentButton.h"
#include "app/conversation/attachments/AttachmentButtonWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <ostream>

namespace {

// Text that does not parse gives an empty object and no error, so a mistyped literal shows up as a
// record without fields.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Encodes a real picture in memory, because attachPhoto() reports an error for bytes that are not
// an image.
QByteArray png()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::green);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

class AttachmentButtonTest : public WorkspaceFixture
{
protected:
    // The base class is built first and chat has its initializer, so both workspace and chat are
    // ready when this body runs.
    AttachmentButtonTest() { PartWrites::setChats(*workspace, {chat}); }

    // Writing the same name again replaces the earlier content. The file is flushed and closed
    // when the QFile goes out of scope, before the caller uses the path.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QList<DraftFile> draftFiles() const
    {
        // A chat without a draft gives an empty list here, just like a draft without files. A test
        // that must tell the two apart asks entries() directly.
        return workspace->drafts().entries().value(chat.id()).files;
    }

    // An agent chat, so files are not limited to text. Tests that need another kind list a record
    // with the same id in its place.
    Record chat = Record(object(R"({"id": "c1", "mode": "agent"})"));
    QTemporaryDir folder;
};

// One kind of chat, given as JSON, with the menu entries it must offer in order and whether its
// picks are limited to text.
struct KindCase
{
    const char* name;
    const char* chat;
    QStringList entries;
    bool textOnly;
};

void PrintTo(const KindCase& row, std::ostream* out)
{
    *out << row.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one the fixture already has.
class AttachmentKindTest : public AttachmentButtonTest, public testing::WithParamInterface<KindCase>
{};

} // namespace

TEST_P(AttachmentKindTest, OffersTheSourcesOfItsKindOfChat)
{
    const KindCase& row = GetParam();
    // The fixture has listed its agent chat already, so the row's chat replaces it before the
    // widget is made.
    PartWrites::setChats(*workspace, {Record(object(row.chat))});
    AttachmentButtonWidget widget(workspace->chatList(), workspace->drafts(), workspace->alerts(),
                                  Record(object(row.chat)));
    EXPECT_EQ(widget.button().entries(), row.entries);
    EXPECT_EQ(widget.button().textOnly(), row.textOnly);
    // The visible menu is compared as well as entries(), so a menu that is out of step with the
    // button's own list fails.
    QStringList shown;
    for (QAction* action : widget.menu()->actions())
        shown.append(action->text());
    EXPECT_EQ(shown, row.entries);
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("Add attachment"));
}

// Only the exact mode "agent" lifts the text-only limit: "Agent" and a missing mode both count as
// plain chat. Running on a device takes away Files but does not make the chat text-only.
INSTANTIATE_TEST_SUITE_P(
    Chats, AttachmentKindTest,
    testing::Values(KindCase{"voda_session_on_a_device",
                             R"({"id": "c1", "mode": "agent", "execution": {"kind": "device"}})",
                             {QStringLiteral("Photos")},
                             false},
                    KindCase{"agent_chat",
                             R"({"id": "c1", "mode": "agent"})",
                             {QStringLiteral("Photos"), QStringLiteral("Files")},
                             false},
                    KindCase{"plain_chat",
                             R"({"id": "c1", "mode": "chat"})",
                             {QStringLiteral("Photos"), QStringLiteral("Files")},
                             true},
                    KindCase{"chat_without_mode",
                             R"({"id": "c1"})",
                             {QStringLiteral("Photos"), QStringLiteral("Files")},
                             true},
                    KindCase{"mode_in_other_case",
                             R"({"id": "c1", "mode": "Agent"})",
                             {QStringLiteral("Photos"), QStringLiteral("Files")},
                             true}));

TEST_F(AttachmentButtonTest, FollowsTheChatAsListedNotAsItWasWhenMade)
{
    const Record plain(object(R"({"id": "c1", "mode": "chat"})"));
    PartWrites::setChats(*workspace, {plain});
    AttachmentButtonWidget widget(workspace->chatList(), workspace->drafts(), workspace->alerts(),
                                  plain);
    // The actions are read anew on each call, since the menu may change when the chat does.
    const auto shown = [&] {
        QStringList entries;
        for (QAction* action : widget.menu()->actions())
            entries.append(action->text());
        return entries;
    };

    // The chat became an agent chat: the pick is no longer text-only.
    PartWrites::setChats(*workspace, {Record(object(R"({"id": "c1", "mode": "agent"})"))});
    // The size is passed because the first byte is zero and would end a C string. A plain chat
    // refuses these same two bytes, so their arrival in the draft shows that the new mode was
    // used.
    awaitTask(widget.button().attachFile(write(QStringLiteral("blob.bin"), QByteArray("\0\1", 2))));
    EXPECT_FALSE(workspace->alerts().error());
    EXPECT_EQ(draftFiles().size(), 1);

    PartWrites::setChats(
        *workspace,
        {Record(object(R"({"id": "c1", "mode": "agent", "execution": {"kind": "device"}})"))});
    EXPECT_EQ(widget.button().entries(), QStringList{QStringLiteral("Photos")});
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Photos")});
}

TEST_F(AttachmentButtonTest, APickedFileJoinsTheDraftAndTheButtonIsBusyMeanwhile)
{
    AttachmentButton button(workspace->chatList(), workspace->drafts(), workspace->alerts(), chat);
    QList<bool> preparing;
    // The value is read inside the signal, so the list holds what a listener would see at each
    // change. Exactly one true and one false are expected.
    QObject::connect(&button, &AttachmentButton::preparingChanged, &button,
                     [&] { preparing.append(button.preparing()); });
    awaitTask(button.attachFile(write(QStringLiteral("report.pdf"), QByteArray("%PDF-1.7"))));
    EXPECT_EQ(preparing, (QList<bool>{true, false}));
    ASSERT_EQ(draftFiles().size(), 1);
    EXPECT_EQ(draftFiles().first().name(), QStringLiteral("report.pdf"));
    EXPECT_FALSE(draftFiles().first().image());
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(AttachmentButtonTest, TheSamePhotoTwiceIsAttachedTwice)
{
    AttachmentButton button(workspace->chatList(), workspace->drafts(), workspace->alerts(), chat);
    const QString path = write(QStringLiteral("cat.png"), png());
    awaitTask(button.attachPhoto(path));
    awaitTask(button.attachPhoto(path));
    ASSERT_EQ(draftFiles().size(), 2);
    // Both picks come from one path with the same bytes, so the id cannot be derived from either.
    EXPECT_NE(draftFiles().at(0).id(), draftFiles().at(1).id());
    // The picked file was cat.png: a photo does not keep its own name in the draft.
    EXPECT_EQ(draftFiles().at(1).name(), QStringLiteral("Photo.jpg"));
    EXPECT_TRUE(draftFiles().at(1).image());
}

TEST_F(AttachmentButtonTest, TheNinthPhotoIsRefusedAndTheDraftKeepsEight)
{
    AttachmentButton button(workspace->chatList(), workspace->drafts(), workspace->alerts(), chat);
    const QString path = write(QStringLiteral("cat.png"), png());
    // Eight photos must pass without an error, so that the refusal below is tied to the ninth.
    for (int i = 0; i < 8; ++i)
        awaitTask(button.attachPhoto(path));
    EXPECT_FALSE(workspace->alerts().error());
    awaitTask(button.attachPhoto(path));
    EXPECT_EQ(workspace->alerts().error(),
              QStringLiteral("Send fewer attachments in this message."));
    EXPECT_EQ(draftFiles().size(), 8);
    // A refused pick has to end the busy state too, or the button would stay busy.
    EXPECT_FALSE(button.preparing());
}

TEST_F(AttachmentButtonTest, FailuresReachTheErrorLineAndLeaveTheDraftAlone)
{
    struct Row
    {
        const char* name;
        bool photo;
        QByteArray data;
        QString error;
    };
    const Row rows[] = {
        {"empty photo", true, QByteArray(), QStringLiteral("Could not load the photo.")},
        {"photo that is no image", true, QByteArray("text"),
         QStringLiteral("Could not read the selected photo.")},
    };
    for (const Row& row : rows) {
        // The alerts are shared by all rows, and an error left from the row before could pass for
        // this one's.
        workspace->alerts().dismissError();
        AttachmentButton button(workspace->chatList(), workspace->drafts(), workspace->alerts(),
                                chat);
        const QString path = write(QStringLiteral("picked"), row.data);
        awaitTask(row.photo ? button.attachPhoto(path) : button.attachFile(path));
        EXPECT_EQ(workspace->alerts().error(), row.error) << row.name;
        EXPECT_FALSE(button.preparing());
    }
    workspace->alerts().dismissError();
    const Record plainChat(object(R"({"id": "c1"})"));
    // The chat is listed again without a mode, which makes it text-only, and the binary file is
    // then refused. The id is unchanged, so the last check covers the draft for all the failures
    // above.
    PartWrites::setChats(*workspace, {plainChat});
    AttachmentButton plain(workspace->chatList(), workspace->drafts(), workspace->alerts(),
                           plainChat);
    awaitTask(plain.attachFile(write(QStringLiteral("blob.bin"), QByteArray("\0\1", 2))));
    EXPECT_EQ(workspace->alerts().error(),
              QStringLiteral("Chat accepts photos and text files up to 200 KB. Use an Agent chat "
                             "for other documents."));
    EXPECT_TRUE(draftFiles().isEmpty());
}

TEST_F(AttachmentButtonTest, AChatDeletedMeanwhileReceivesNothingAndNothingIsShown)
{
    AttachmentButton button(workspace->chatList(), workspace->drafts(), workspace->alerts(), chat);
    // The pick is still being prepared when the chat goes.
    auto ready = std::make_shared<Wakeup>();
    const DraftFile file(QStringLiteral("a.txt"), QByteArray("hello"), false);
    // The task stops at the wait until fire() is called, which lets the chat be removed at a known
    // point in between. The captures are copies, but they live in the lambda and not in the
    // coroutine, so prepare() has to keep the lambda until the task ends.
    QCoro::Task<void> preparing = button.prepare([ready, file]() -> QCoro::Task<DraftFile> {
        co_await ready->wait();
        co_return file;
    });
    PartWrites::setChats(*workspace, {});
    ready->fire();
    awaitTask(std::move(preparing));
    // Asks for the entry itself, because draftFiles() would also be empty if a draft without files
    // had been left behind.
    EXPECT_FALSE(workspace->drafts().entries().contains(chat.id()));
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(AttachmentButtonTest, APickOutlivesItsMenu)
{
    auto button = std::make_unique<AttachmentButton>(workspace->chatList(), workspace->drafts(),
                                                     workspace->alerts(), chat);
    QCoro::Task<void> preparing = button->attachFile(write(QStringLiteral("a.txt"), "hello"));
    // The button goes while its task is still held here, so the task must not depend on the button
    // to reach the draft.
    button.reset();
    awaitTask(std::move(preparing));
    EXPECT_EQ(draftFiles().size(), 1);
}

// What the chooser offers is what can be read: every kind it lists becomes a photo.
TEST_F(AttachmentButtonTest, PhotosOffersOnlyTheKindsThisComputerReads)
{
    AttachmentButtonWidget widget(workspace->chatList(), workspace->drafts(), workspace->alerts(),
                                  chat);
    widget.show();
    QStringList offered;
    // Queued before the trigger below, because the chooser runs its own event loop inside
    // trigger(). The timer fires in that loop, notes the filters and rejects the dialog, which
    // lets trigger() return.
    QTimer::singleShot(0, &widget, [&offered] {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (auto* chooser = qobject_cast<QFileDialog*>(shown);
                chooser && chooser->isVisible()) {
                offered = chooser->nameFilters();
                chooser->reject();
            }
        }
    });
    // value(0) gives null for an empty menu, which the next check catches.
    QAction* photos = widget.menu()->actions().value(0);
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->text(), QStringLiteral("Photos"));
    photos->trigger();
    ASSERT_EQ(offered.size(), 1);
    const QString filter = offered.first();
    ASSERT_TRUE(filter.startsWith(QStringLiteral("Images (")) && filter.endsWith(u')'));
    // "Images (" is 8 characters long. "Images (*.jpg *.png)" becomes "*.jpg *.png" and then two
    // patterns.
    const QStringList patterns = filter.mid(8).chopped(1).split(u' ');
    // The kinds photos come in, HEIC included wherever it can be read.
    for (const char* common : {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.webp", "*.tif"})
        EXPECT_TRUE(patterns.contains(QLatin1String(common))) << common;

    // A GIF can be read but not written here.
    const QByteArray gif =
        QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    AttachmentButton button(workspace->chatList(), workspace->drafts(), workspace->alerts(), chat);
    for (const QString& pattern : patterns) {
        SCOPED_TRACE(pattern.toStdString());
        // Dropping "*." turns "*.jpg" into "jpg", which serves as the format name here and as the
        // file's extension below.
        const QByteArray kind = pattern.mid(2).toLatin1();
        ASSERT_TRUE(QImageReader::supportedImageFormats().contains(kind));
        const QString path = folder.filePath(QStringLiteral("picked.") + pattern.mid(2));
        if (kind == "gif") {
            write(QStringLiteral("picked.gif"), gif);
        } else {
            // Every kind but GIF is written by Qt itself, so a listed kind without a writer stops
            // the test here.
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(path, kind.constData()));
        }
        const qsizetype before = draftFiles().size();
        awaitTask(button.attachPhoto(path));
        EXPECT_FALSE(workspace->alerts().error());
        ASSERT_EQ(draftFiles().size(), before + 1);
        EXPECT_TRUE(draftFiles().last().image());
        // The draft is emptied after each kind, as a longer list of patterns would otherwise run
        // into the limit of eight photos.
        workspace->drafts().edit(chat, [](PromptDraft& draft) { draft.files.clear(); });
    }
}
