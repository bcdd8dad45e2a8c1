/*
 * Tests the detail page of one computer and the list that leads to it. The page starts from a
 * record, sends rename, stop-all and remove requests through act(), and turns each answer into a
 * title, a notice, a problem line or a dismissal. Tests await the returned task before reading
 * that state. Failures, even a 401, are expected to stay on the page, so the fixture's expiry and
 * dismissal counters are checked next to the texts.
 */
#include "app/computers/DeviceDetail.h"
#include "app/computers/DevicesView.h"
#include "tests/app/computers/ComputersFixture.h"

namespace DeviceDetailTestLocal {

// Written in full UUID form because it becomes part of the request path; the page built below with
// the short id d1 gets "Computer unavailable." instead of sending.
const QString deviceId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString devicePath = u"/api/voda/devices/"_s + deviceId;

Record studio(const QString& name = u"Studio"_s)
{
    return Record(QJsonObject{{u"id"_s, deviceId}, {u"name"_s, name}, {u"online"_s, true}});
}

class DeviceDetailTest : public ComputersFixture
{
protected:
    // The page takes its computer from the record passed in, so no test has to fill the
    // workspace's device list first. The callback only counts how often the page asks to be left.
    std::unique_ptr<DeviceDetail> page(Record initial = studio())
    {
        return std::make_unique<DeviceDetail>(api, workspace->chatList(), std::move(initial),
                                              [this] { ++dismissals; });
    }

    int dismissals = 0;
};

TEST_F(DeviceDetailTest, RenameIsOfferedOnlyForANewNameWithSomethingInIt)
{
    const std::unique_ptr<DeviceDetail> detail = page();
    // The typed text is compared as it stands, without trimming: " Studio " differs from "Studio"
    // and is offered. Text of spaces alone counts as empty, while a line break counts as
    // something.
    const struct
    {
        QString typed;
        bool offered;
    } cases[] = {
        {u"Studio"_s, false},  {u"   "_s, false}, {QString(), false},
        {u" Studio "_s, true}, {u"Desk"_s, true}, {u"\n"_s, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed.toStdString());
        detail->setName(row.typed);
        EXPECT_EQ(detail->canRename(), row.offered);
    }
}

TEST_F(DeviceDetailTest, ActionsSendOrRefuseAndApplyTheirAnswers)
{
    vudi.on("PATCH", devicePath,
            FakeReply::json(200, QJsonObject{{u"device"_s, QJsonObject{{u"id"_s, deviceId},
                                                                       {u"name"_s, u"Desk"_s}}}}));
    const std::unique_ptr<DeviceDetail> detail = page();
    // The spaces around the name are trimmed before sending, so the body holds just "Desk".
    awaitTask(detail->act(DeviceAction::rename(u"  Desk "_s)));
    ASSERT_EQ(vudi.requestsTo(devicePath).size(), 1);
    EXPECT_EQ(vudi.requestsTo(devicePath).first().json(), (QJsonObject{{u"name"_s, u"Desk"_s}}));
    // Title and name both come from the device record in the answer, not from the text that was
    // typed.
    EXPECT_EQ(detail->title(), u"Desk"_s);
    EXPECT_EQ(detail->name(), u"Desk"_s);
    EXPECT_FALSE(detail->busy());

    // One character over the limit of 100. It is refused on the page itself, so the request count
    // stays at 1.
    awaitTask(detail->act(DeviceAction::rename(QString(101, u'x'))));
    EXPECT_EQ(detail->problem(), u"Enter a name up to 100 characters."_s);
    EXPECT_EQ(vudi.requestsTo(devicePath).size(), 1);

    // An answer without a computer leaves the page, but clears the problem line.
    vudi.on("PATCH", devicePath, FakeReply::json(200, QJsonObject{}));
    awaitTask(detail->act(DeviceAction::rename(u"Other"_s)));
    EXPECT_EQ(detail->title(), u"Desk"_s);
    EXPECT_EQ(detail->problem(), std::nullopt);

    // This record has no name. The page title falls back to Computer, while the stop question puts
    // an empty name between its marks.
    const std::unique_ptr<DeviceDetail> unlisted = page(Record(QJsonObject{{u"id"_s, u"d1"_s}}));
    awaitTask(unlisted->act(DeviceAction::stopAll()));
    EXPECT_EQ(unlisted->problem(), u"Computer unavailable."_s);
    // U+2068 and U+2069 are the Unicode isolate marks; they keep a name written right to left from
    // reordering the words around it.
    EXPECT_EQ(unlisted->stopTitle(), u"Stop all on \u2068\u2069"_s);
    EXPECT_EQ(unlisted->title(), u"Computer"_s);
}

TEST_F(DeviceDetailTest, StopAllCountsTheStoppedSessions)
{
    // The number is the length of the stopped array. Anything but an array counts as 0, so the
    // string "s1" gives 0 although it names a session. The wording does not change for a single
    // session.
    const struct
    {
        const char* answer;
        const char* notice;
    } cases[] = {
        {"{}", "Stopped 0 sessions."},
        {R"({"stopped": ["s1"]})", "Stopped 1 sessions."},
        {R"({"stopped": "s1"})", "Stopped 0 sessions."},
        {R"({"stopped": ["s1", "s2", "s3"]})", "Stopped 3 sessions."},
    };
    // One page serves all rows, so each notice has to replace the one before: the third row must
    // go back from 1 to 0.
    const std::unique_ptr<DeviceDetail> detail = page();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.answer);
        vudi.on("POST", devicePath + u"/stop-all"_s, FakeReply::json(200, QByteArray(row.answer)));
        awaitTask(detail->act(DeviceAction::stopAll()));
        EXPECT_EQ(detail->notice(), QString::fromLatin1(row.notice));
    }
    // The request carries no fields; the path alone says which computer is meant.
    EXPECT_EQ(vudi.requestsTo(devicePath + u"/stop-all"_s).last().json(), QJsonObject());
}

TEST_F(DeviceDetailTest, FailuresStayOnThePageEvenA401)
{
    vudi.on("POST", devicePath + u"/stop-all"_s,
            FakeReply::json(200, QJsonObject{{u"stopped"_s, QJsonArray{u"s1"_s}}}));
    const std::unique_ptr<DeviceDetail> detail = page();
    // A successful stop comes first so that there is a notice on the page, which the failed
    // removal below must leave standing.
    awaitTask(detail->act(DeviceAction::stopAll()));
    vudi.on("DELETE", devicePath, FakeReply::error(401, u"Sign in again."_s, u"auth"_s));
    awaitTask(detail->act(DeviceAction::remove()));
    EXPECT_EQ(detail->problem(), u"Sign in again."_s);
    EXPECT_EQ(detail->notice(), u"Stopped 1 sessions."_s);
    // The 401 shows up as this page's problem line only: the session is not ended, no alert is
    // raised and the page is not left.
    EXPECT_EQ(expiries, 0);
    EXPECT_EQ(workspace->alerts().error(), std::nullopt);
    EXPECT_EQ(dismissals, 0);
}

TEST_F(DeviceDetailTest, RemovingRefreshesTheListsThenLeaves)
{
    vudi.on("DELETE", devicePath, FakeReply::json(200, QJsonObject{}));
    const std::unique_ptr<DeviceDetail> detail = page();
    detail->ask(DeviceAction::remove());
    EXPECT_EQ(detail->confirmTitle(), u"Remove \u2068Studio\u2069?"_s);
    // A second question replaces the first, so the title now speaks of stopping instead of
    // removing.
    detail->ask(DeviceAction::stopAll());
    EXPECT_EQ(detail->confirmTitle(), u"Stop all on \u2068Studio\u2069?"_s);
    // The action is passed in directly, so what gets sent does not depend on which question was
    // asked last.
    awaitTask(detail->act(DeviceAction::remove()));
    EXPECT_EQ(dismissals, 1);
    // A request for the chats is the sign that the lists were refreshed after the removal.
    EXPECT_FALSE(vudi.requestsTo(u"/api/chats"_s).isEmpty());
    EXPECT_EQ(detail->problem(), std::nullopt);
}

TEST_F(DeviceDetailTest, FoldersFollowTheListsAndNameTheirGrants)
{
    const std::unique_ptr<DeviceDetail> detail = page();
    PartWrites::setFolders(
        *workspace, {computer(R"({"id": "f1", "deviceId": "0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10",
                      "appControl": true, "tavroDelegation": true})"),
                     computer(R"({"id": "f2", "deviceId": "other"})")});
    ASSERT_EQ(detail->folders().size(), 1);
    // Names only the grants that are on, joined by a dot, and gives an empty string when there are
    // none. The line from ComputerTexts::grants differs in that it spells out the ones that are
    // off too.
    EXPECT_EQ(DeviceDetail::grants(detail->folders().first()), u"App control \u00B7 Tavro"_s);
    EXPECT_EQ(DeviceDetail::grants(computer(R"({"tavroDelegation": true})")), u"Tavro"_s);
    EXPECT_EQ(DeviceDetail::grants(computer("{}")), QString());
}

TEST_F(DeviceDetailTest, TheComputersListKeepsItsRowsAndOnlyTheNewestLoadWrites)
{
    DevicesView list(api);
    vudi.on("GET", u"/api/voda/devices"_s,
            FakeReply::json(200, QJsonObject{{u"devices"_s, QJsonArray{studio().fields()}}}));
    awaitTask(list.load());
    ASSERT_TRUE(list.devices());
    EXPECT_EQ(list.devices()->size(), 1);

    vudi.on("GET", u"/api/voda/devices"_s, FakeReply::error(401, u"Sign in again."_s, u"auth"_s));
    awaitTask(list.load());
    EXPECT_EQ(list.problem(), u"Sign in again."_s);
    // A failed load sets the problem but keeps the rows of the last good one.
    EXPECT_EQ(list.devices()->size(), 1);
    EXPECT_EQ(expiries, 0);

    // This load gets an empty list as its answer, held back so that a newer load can overtake it.
    vudi.on("GET", u"/api/voda/devices"_s,
            FakeReply::json(200, QJsonObject{{u"devices"_s, QJsonArray()}}).held());
    QCoro::Task<void> older = list.load();
    // Two loads are already done, so the third request is the older one going out. It must have
    // reached its held answer before the route below gets a new one.
    ASSERT_TRUE(vudi.waitForRequests(3));
    vudi.on("GET", u"/api/voda/devices"_s,
            FakeReply::json(200, QJsonObject{{u"devices"_s,
                                              QJsonArray{studio().fields(), studio().fields()}}}));
    awaitTask(list.load());
    EXPECT_EQ(list.devices()->size(), 2);
    EXPECT_EQ(list.problem(), std::nullopt);
    vudi.release(u"/api/voda/devices"_s);
    awaitTask(std::move(older));
    // The late answer has no rows. Had it been written, the size would be 0 instead of the newer
    // load's 2.
    EXPECT_EQ(list.devices()->size(), 2);
}

} // namespace DeviceDetailTestLocal
