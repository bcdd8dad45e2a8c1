/*
 * Tests the page of one computer against a workspace whose device and folder lists are written
 * directly through PartWrites. A page is bound to a device id and derives its status, title,
 * folders and permission to start from whatever the lists hold at that moment. The first two tests
 * fill the lists and then build pages to read them; the last keeps one page alive while the lists
 * change, to check its signal and the device being watched.
 */
#include "app/computers/ComputerView.h"
#include "tests/app/computers/ComputersFixture.h"

namespace ComputerViewTestLocal {

const QString offline = u"Offline. Reconnect this computer to work here."_s;
const QString viewingOnly = u"This connection supports viewing only. Update Vudi and Velquarin "
                            u"Voda to enable Apple controls."_s;
const QString paused = u"New Voda sessions are paused."_s;

// Keeps the records in the order given and drops no duplicates, which the row with two records for
// d1 depends on.
QList<Record> devices(std::initializer_list<const char*> records)
{
    QList<Record> list;
    for (const char* fields : records)
        list.append(computer(fields));
    return list;
}

class ComputerViewTest : public ComputersFixture
{
protected:
    // The id need not be in the device list; pages for unlisted computers are built the same way.
    std::unique_ptr<ComputerView> page(const QString& id = u"d1"_s)
    {
        return std::make_unique<ComputerView>(workspace->chatList(), workspace->openChat(),
                                              workspace->controller(), id);
    }
};

// Where several obstacles apply, one status wins: offline first, then viewing only, then paused. A
// computer that is online without appleControl while admission is closed therefore reads as
// viewing only.
TEST_F(ComputerViewTest, StatusAndTheNewSessionGateFollowTheirOrder)
{
    const Record granted = computer(R"({"id": "f1", "deviceId": "d1", "appControl": true})");
    // Has the other grant switched on, which shows that only appControl opens the way to a new
    // session.
    const Record ungranted =
        computer(R"({"id": "f2", "deviceId": "d1", "appControl": false, "tavroDelegation": true})");
    const struct
    {
        const char* name;
        QList<Record> devices;
        bool admission;
        // No value means that nothing about the computer or the admission stands in the way, and
        // those are the rows where a start is expected.
        std::optional<QString> status;
        bool starts;
    } cases[] = {
        {"online, drivable, admitted",
         devices({R"({"id": "d1", "online": true, "appleControl": true})"}), true, std::nullopt,
         true},
        {"offline", devices({R"({"id": "d1", "online": false, "appleControl": true})"}), true,
         offline, false},
        {"no longer listed", devices({R"({"id": "d2", "online": true, "appleControl": true})"}),
         true, offline, false},
        {"an id differing only in case is another computer",
         devices({R"({"id": "D1", "online": true, "appleControl": true})"}), true, offline, false},
        {"viewing only", devices({R"({"id": "d1", "online": true})"}), true, viewingOnly, false},
        {"a control flag that is not true",
         devices({R"({"id": "d1", "online": true, "appleControl": "true"})"}), true, viewingOnly,
         false},
        {"paused", devices({R"({"id": "d1", "online": true, "appleControl": true})"}), false,
         paused, false},
        {"offline comes before paused", devices({R"({"id": "d1", "appleControl": true})"}), false,
         offline, false},
        {"viewing only comes before paused", devices({R"({"id": "d1", "online": true})"}), false,
         viewingOnly, false},
        {"the first record with the id counts",
         devices({R"({"id": "d1", "online": true, "appleControl": true})",
                  R"({"id": "d1", "online": false})"}),
         true, std::nullopt, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Both settings are written again for each row before its page is built, so nothing
        // carries over from the row before.
        PartWrites::setDevices(*workspace, row.devices);
        PartWrites::setAdmissionOpen(*workspace, row.admission);
        const std::unique_ptr<ComputerView> shown = page();
        EXPECT_EQ(shown->status(), row.status);
        EXPECT_EQ(shown->canStart(granted), row.starts);
        // Holds even in the rows with no status: the folder's own grant is a separate condition on
        // top of the computer's state.
        EXPECT_FALSE(shown->canStart(ungranted));
    }
}

TEST_F(ComputerViewTest, TitleAndFoldersComeFromTheListsByExactId)
{
    PartWrites::setDevices(*workspace,
                           devices({R"({"id": "d1", "name": "Studio"})", R"({"id": "d2"})"}));
    PartWrites::setFolders(*workspace, devices({R"({"id": "f1", "deviceId": "d1", "name": "app"})",
                                                R"({"id": "f2", "deviceId": "d2"})",
                                                R"({"id": "f3", "deviceId": "D1"})",
                                                R"({"id": "f4", "deviceId": "d1", "name": "docs"})",
                                                R"({"id": "f5", "deviceId": "d9"})"}));
    EXPECT_EQ(page(u"d1"_s)->title(), u"Studio"_s);
    // A listed computer without a name gives an empty title; the word Computer stands in only when
    // the id is not in the list at all, as for d9.
    EXPECT_EQ(page(u"d2"_s)->title(), QString());
    EXPECT_EQ(page(u"d9"_s)->title(), u"Computer"_s);

    QStringList ids;
    for (const Record& folder : page(u"d1"_s)->folders())
        ids.append(folder.text(u"id"_s));
    // Of five folders, f2 and f5 belong to other computers and f3 names D1, which is not d1
    // because case counts. The two left keep their list order.
    EXPECT_EQ(ids, (QStringList{u"f1"_s, u"f4"_s}));
    // A computer that left the list still shows the folders held for it.
    EXPECT_EQ(page(u"d9"_s)->folders().size(), 1);
}

TEST_F(ComputerViewTest, ThePageWatchesItsComputerWhileShownAndFollowsTheList)
{
    const std::unique_ptr<ComputerView> shown = page();
    int changes = 0;
    QObject::connect(shown.get(), &ComputerView::changed, [&changes] { ++changes; });
    shown->appear();
    // The watch is set by appear(), so a page that has only been built watches nothing yet.
    EXPECT_EQ(workspace->openChat().watchedDevice(), u"d1"_s);

    PartWrites::setDevices(*workspace, devices({R"({"id": "d1", "online": true})"}));
    // One write to the lists gives exactly one signal, and the admission write below brings the
    // count to 2.
    EXPECT_EQ(changes, 1);
    PartWrites::setAdmissionOpen(*workspace, true);
    EXPECT_EQ(changes, 2);

    // Points the watch at another computer first, to pin down that disappear() ends the current
    // watch even when it is no longer this page's own.
    workspace->openChat().watchDevice(u"d2"_s);
    shown->disappear();
    EXPECT_EQ(workspace->openChat().watchedDevice(), std::nullopt);
}

} // namespace ComputerViewTestLocal
