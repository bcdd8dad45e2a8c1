/*
 * Checks the lines, the button and the press handling of VodaControlBar against chat records in
 * JSON form. A parameter row carries an edit or a few flags, the test body applies them to fresh
 * records, fills the workspace lists, and then opens the chat through barFor, which hands back the
 * bar to read. The lists are filled before the chat is opened, so the bar finds its device and
 * folder from the start. The last two tests press the button and compare what the fake server
 * received.
 */
#include "tests/app/conversation/screen/ScreenFixture.h"

#include "app/conversation/VodaControlBar.h"
#include "app/workspace/Workspace.h"
#include "tests/support/WaitUntil.h"

#include <functional>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace VodaControlBarTestLocal {

namespace {

using namespace ScreenRecords;

class VodaControlBarTest : public ScreenFixture
{
protected:
    // Opens the chat first, because the bar is constructed from the dereferenced screen. The
    // returned reference points into the fixture's own bar, so a second call in the same test
    // destroys the bar that an earlier reference names.
    VodaControlBar& barFor(const QJsonObject& chat)
    {
        open(chat);
        bar = std::make_unique<VodaControlBar>(*screen);
        return *bar;
    }

    // As a member of the derived fixture it is destroyed before the members of ScreenFixture, so
    // the bar goes before what the base holds.
    std::unique_ptr<VodaControlBar> bar;
};

// One execution record and the lines it gives.
struct LinesRow
{
    // Doubles as the test name suffix, so it has to be unique within its suite and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Edits a fresh record in place before it is opened. The plain row leaves it alone and so
    // gives the baseline for the other rows.
    std::function<void(QJsonObject& chat)> change;
    QString connection;
    QString controller;
    // No value means that there is no queue line at all, which differs from a line that says zero
    // ahead.
    std::optional<QString> queue;
    // Presence is enough here, since the warning has one fixed text that the test body compares.
    bool stopWarning;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const LinesRow& row, std::ostream* out)
{
    *out << row.name;
}

class VodaBarLinesTest : public VodaControlBarTest, public testing::WithParamInterface<LinesRow>
{};

// Reads four independent parts of the bar from one record, so a row that edits one key also proves
// that the other lines stay as they were.
TEST_P(VodaBarLinesTest, ReadsTheExecutionWithoutFailingOnMissingKeys)
{
    listDriveable();
    QJsonObject chat = vodaChat();
    GetParam().change(chat);
    VodaControlBar& under = barFor(chat);
    EXPECT_EQ(under.connection(), GetParam().connection);
    EXPECT_EQ(under.controller(), GetParam().controller);
    EXPECT_EQ(under.queue(), GetParam().queue);
    EXPECT_EQ(under.stopWarning().has_value(), GetParam().stopWarning);
    // The optional is dereferenced only in rows that expect a warning, as an empty one must not be
    // read.
    if (GetParam().stopWarning) {
        EXPECT_EQ(*under.stopWarning(),
                  QStringLiteral("Stop unconfirmed. Work may still be running."));
    }
}

// Expected texts for an execution whose connection and controller were left as vodaChat makes
// them.
const QString online = QStringLiteral("Online");
const QString noController = QStringLiteral("No controller");

INSTANTIATE_TEST_SUITE_P(
    Lines, VodaBarLinesTest,
    testing::Values(
        LinesRow{"plain", [](QJsonObject&) {}, online, noController, std::nullopt, false},
        LinesRow{"capital_connection",
                 [](QJsonObject& chat) {
                     // The whole word is in capitals, so raising the first letter is not enough:
                     // the rest must be lowered to get "Online".
                     setExecution(chat, QStringLiteral("connection"), QStringLiteral("ONLINE"));
                 },
                 online, noController, std::nullopt, false},
        LinesRow{"two_word_connection",
                 [](QJsonObject& chat) {
                     // Capitals go on each word, not just on the first: "waiting for host" becomes
                     // "Waiting For Host".
                     setExecution(chat, QStringLiteral("connection"),
                                  QStringLiteral("waiting for host"));
                 },
                 QStringLiteral("Waiting For Host"), noController, std::nullopt, false},
        LinesRow{"missing_connection",
                 [](QJsonObject& chat) {
                     // Undefined is not the same as null: a QJsonObject drops a key that is given
                     // an undefined value, which yields a record without the connection.
                     setExecution(chat, QStringLiteral("connection"), QJsonValue::Undefined);
                 },
                 QStringLiteral("Unknown"), noController, std::nullopt, false},
        LinesRow{
            "empty_connection",
            [](QJsonObject& chat) { setExecution(chat, QStringLiteral("connection"), QString()); },
            QStringLiteral("Unknown"), noController, std::nullopt, false},
        LinesRow{"mine",
                 [](QJsonObject& chat) { setExecution(chat, QStringLiteral("controller"), me()); },
                 online, QStringLiteral("You have control"), std::nullopt, false},
        LinesRow{"another_macos",
                 [](QJsonObject& chat) {
                     // The kind is shown with a plain capital, hence "Macos". A controller with a
                     // foreign id must not read as one's own.
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QStringLiteral("macos"), QStringLiteral("other")));
                 },
                 online, QStringLiteral("Macos has control"), std::nullopt, false},
        LinesRow{"ios",
                 [](QJsonObject& chat) {
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QStringLiteral("ios"), QStringLiteral("phone")));
                 },
                 online, QStringLiteral("Ios has control"), std::nullopt, false},
        LinesRow{"id_without_kind",
                 [](QJsonObject& chat) {
                     // The id alone decides that somebody has control. The empty kind is still put
                     // in front of the text, which is why the expected line begins with a space.
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QString(), QStringLiteral("phone")));
                 },
                 online, QStringLiteral(" has control"), std::nullopt, false},
        LinesRow{"kind_without_id",
                 [](QJsonObject& chat) {
                     // The reverse of the row above: a kind with an empty id counts as no
                     // controller.
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QStringLiteral("ios"), QString()));
                 },
                 online, noController, std::nullopt, false},
        LinesRow{"queue_zero",
                 [](QJsonObject& chat) {
                     // Zero is a real position and gives a line, so the code must not treat it
                     // like a missing number.
                     setExecution(chat, QStringLiteral("queue"),
                                  QJsonObject{{QStringLiteral("ahead"), 0}});
                 },
                 online, noController, QStringLiteral("Queued \u00b7 0 ahead"), false},
        LinesRow{"queue_two",
                 [](QJsonObject& chat) {
                     setExecution(chat, QStringLiteral("queue"),
                                  QJsonObject{{QStringLiteral("ahead"), 2}});
                 },
                 online, noController, QStringLiteral("Queued \u00b7 2 ahead"), false},
        LinesRow{
            "queue_without_ahead",
            [](QJsonObject& chat) { setExecution(chat, QStringLiteral("queue"), QJsonObject{}); },
            online, noController, std::nullopt, false},
        LinesRow{"queue_ahead_not_integer",
                 [](QJsonObject& chat) {
                     // The text "2" is not converted to a number. It is handled like a missing key
                     // and gives no line.
                     setExecution(chat, QStringLiteral("queue"),
                                  QJsonObject{{QStringLiteral("ahead"), QStringLiteral("2")}});
                 },
                 online, noController, std::nullopt, false},
        LinesRow{
            "stop_unconfirmed",
            [](QJsonObject& chat) { setExecution(chat, QStringLiteral("stopUnconfirmed"), true); },
            online, noController, std::nullopt, true}),
    [](const testing::TestParamInfo<LinesRow>& info) { return std::string(info.param.name); });

// Says which records the workspace lists and the title that follows. The chat is the same in the
// four rows, so a difference in title can come only from the lookups.
struct TitleRow
{
    const char* name;
    bool deviceListed;
    bool folderListed;
    // The separator appears only between two names: one name stands alone, and with neither the
    // title is empty.
    QString title;
};

void PrintTo(const TitleRow& row, std::ostream* out)
{
    *out << row.name;
}

class VodaBarTitleTest : public VodaControlBarTest, public testing::WithParamInterface<TitleRow>
{};

TEST_P(VodaBarTitleTest, JoinsTheNamesThatAreFound)
{
    // A false flag leaves the list untouched instead of clearing it, so the rows rely on a fixture
    // that starts without these records.
    if (GetParam().deviceListed)
        PartWrites::setDevices(*workspace, {Record(device())});
    if (GetParam().folderListed)
        PartWrites::setFolders(*workspace, {Record(folder())});
    EXPECT_EQ(barFor(vodaChat()).title(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Title, VodaBarTitleTest,
    testing::Values(TitleRow{"both", true, true, QStringLiteral("Studio / site")},
                    TitleRow{"device_only", true, false, QStringLiteral("Studio")},
                    TitleRow{"folder_only", false, true, QStringLiteral("site")},
                    TitleRow{"neither", false, false, QString()}),
    [](const testing::TestParamInfo<TitleRow>& info) { return std::string(info.param.name); });

struct ButtonRow
{
    const char* name;
    // Gets the three records together, so that a row can spoil one condition and leave the other
    // two as they were.
    std::function<void(QJsonObject& chat, QJsonObject& device, QJsonObject& folder)> change;
    bool shown;
    // Checked for hidden buttons as well: the title follows the controller and not whether the
    // button is shown.
    QString title;
};

void PrintTo(const ButtonRow& row, std::ostream* out)
{
    *out << row.name;
}

class VodaBarButtonTest : public VodaControlBarTest, public testing::WithParamInterface<ButtonRow>
{};

// The row edits plain JSON copies first, and these are wrapped in records and stored afterwards.
// An edit made after that point would not be part of what the test sets up.
TEST_P(VodaBarButtonTest, ShownOnlyWhenThisApplicationCanDriveAnUnmanagedSession)
{
    QJsonObject chat = vodaChat();
    QJsonObject computer = device();
    QJsonObject place = folder();
    GetParam().change(chat, computer, place);
    // Switched on for every row, so a hidden button is due to the row's own change.
    PartWrites::setVodaEnabled(*workspace, true);
    PartWrites::setDevices(*workspace, {Record(computer)});
    PartWrites::setFolders(*workspace, {Record(place)});
    VodaControlBar& under = barFor(chat);
    EXPECT_EQ(under.showsButton(), GetParam().shown);
    EXPECT_EQ(under.buttonTitle(), GetParam().title);
}

const QString take = QStringLiteral("Take control");

// The four hidden rows differ from the free row in a single value, which proves that each
// condition is enough to hide the button by itself.
INSTANTIATE_TEST_SUITE_P(
    Button, VodaBarButtonTest,
    testing::Values(ButtonRow{"free", [](QJsonObject&, QJsonObject&, QJsonObject&) {}, true, take},
                    ButtonRow{"mine",
                              [](QJsonObject& chat, QJsonObject&, QJsonObject&) {
                                  setExecution(chat, QStringLiteral("controller"), me());
                              },
                              true, QStringLiteral("Return control")},
                    ButtonRow{"other",
                              [](QJsonObject& chat, QJsonObject&, QJsonObject&) {
                                  // Control held elsewhere does not hide the button. It still
                                  // offers to take control, as in the free row.
                                  setExecution(
                                      chat, QStringLiteral("controller"),
                                      controllerOf(QStringLiteral("ios"), QStringLiteral("phone")));
                              },
                              true, take},
                    ButtonRow{"archived",
                              [](QJsonObject& chat, QJsonObject&, QJsonObject&) {
                                  setExecution(chat, QStringLiteral("archivedAt"),
                                               QStringLiteral("2026-01-01T00:00:00Z"));
                              },
                              false, take},
                    ButtonRow{"folder_without_app_control",
                              [](QJsonObject&, QJsonObject&, QJsonObject& folder) {
                                  folder.insert(QStringLiteral("appControl"), false);
                              },
                              false, take},
                    ButtonRow{"device_offline",
                              [](QJsonObject&, QJsonObject& device, QJsonObject&) {
                                  device.insert(QStringLiteral("online"), false);
                              },
                              false, take},
                    ButtonRow{"managed",
                              [](QJsonObject& chat, QJsonObject&, QJsonObject&) {
                                  // This key sits on the chat itself, unlike the controller and
                                  // archivedAt, which belong to its execution.
                                  chat.insert(QStringLiteral("continuousRunId"),
                                              QStringLiteral("r1"));
                              },
                              false, take}),
    [](const testing::TestParamInfo<ButtonRow>& info) { return std::string(info.param.name); });

// The second press comes while the first request is under way and must be dropped. The request has
// to carry the revision that the bar showed, and the answer has to reach the same bar.
TEST_F(VodaControlBarTest, TwoQuickPressesSendOneRequestWithTheSeenRevision)
{
    listDriveable();
    workspace->setResumeVoda([](std::optional<QString>) {});
    QJsonObject answer = vodaChat().value(QStringLiteral("execution")).toObject();
    answer.insert(QStringLiteral("chatId"), QStringLiteral("c1"));
    answer.insert(QStringLiteral("controller"), me());
    // The answer says 4 while the request is expected to say 3, so mixing up the seen and the
    // returned revision would be noticed.
    answer.insert(QStringLiteral("controllerRevision"), 4);
    vudi.on("POST", "/api/voda/sessions/c1/control",
            FakeReply::json(200, QJsonObject{{QStringLiteral("session"), answer}}));
    VodaControlBar& under = barFor(vodaChat());
    under.press();
    // Checked without waiting: the press must block the button before it returns, or the next
    // press could get through.
    EXPECT_FALSE(under.buttonEnabled());
    under.press();
    // The answer arrives through the event loop, so the requests and the new state are read after
    // the chat stops being busy.
    ASSERT_TRUE(waitUntil([&] { return !workspace->openChat().busy(); }));
    const QList<FakeRequest> sent = vudi.requestsTo("/api/voda/sessions/c1/control");
    // An assertion that ends the test, because first() must not be called on an empty list.
    ASSERT_EQ(sent.size(), 1);
    // The whole body is compared, so an extra or missing key fails too.
    EXPECT_EQ(sent.first().json(), (QJsonObject{{QStringLiteral("action"), QStringLiteral("take")},
                                                {QStringLiteral("expectedControllerRevision"), 3},
                                                {QStringLiteral("client"), me()}}));
    // The bar was not rebuilt, so these texts show that it follows the answer by itself.
    EXPECT_EQ(under.controller(), QStringLiteral("You have control"));
    EXPECT_EQ(under.buttonTitle(), QStringLiteral("Return control"));
}

TEST_F(VodaControlBarTest, ReturningControlSendsReturn)
{
    listDriveable();
    // The answer holds no session, which is enough here because only the outgoing action is
    // checked.
    vudi.on("POST", "/api/voda/sessions/c1/control", FakeReply::json(200, QJsonObject{}));
    QJsonObject chat = vodaChat();
    setExecution(chat, QStringLiteral("controller"), me());
    // The reference can be dropped at once, as the fixture keeps the bar alive until the request
    // is done.
    barFor(chat).press();
    ASSERT_TRUE(waitUntil([&] { return !workspace->openChat().busy(); }));
    const QList<FakeRequest> sent = vudi.requestsTo("/api/voda/sessions/c1/control");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json().value(QStringLiteral("action")).toString(),
              QStringLiteral("return"));
}

} // namespace

} // namespace VodaControlBarTestLocal
