/*
 * Tests how a ServerPage value, made of a kind plus ids or a settings tab, becomes a URL on a
 * given origin. The parameterized test covers the path of each place listed; the others cover
 * ports, refused ids, the administrator check, the settings tabs, and equality with hashing. A
 * page can be constructed with a bad id, and the refusal comes only when url() is called. No
 * server is involved, since url() either returns a value or throws.
 */
#include "client/documents/ServerPage.h"
#include "client/api/Origin.h"
#include "client/api/VudiError.h"

#include <QSet>
#include <functional>
#include <gmock/gmock.h>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ServerPageTestLocal {

namespace {

using Kind = ServerPage::Kind;
using Preference = ServerPage::Preference;

// One id is upper case and the other lower case; the expected paths repeat them unchanged.
const QString id = QStringLiteral("3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A");
const QString room = QStringLiteral("0f8b7c1e-6a5d-4c3b-9a21-5e4d3c2b1a09");

// Returns the message of the thrown VudiError, or a marker when nothing was thrown. It also
// expects status 0 and an empty code, which tells a refusal made in the client from an error a
// server answered with. Those expectations don't abort, so the message is still returned for
// comparison.
QString refusalOf(const std::function<void()>& attempt)
{
    try {
        attempt();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.status(), 0);
        EXPECT_TRUE(error.code().isEmpty());
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

// The name doubles as the suffix of the generated test name, so it must be unique in the table and
// limited to characters GoogleTest allows there.
struct PageRow
{
    const char* name;
    ServerPage page;
    const char* pathAndQuery;
};

// Keeps failure output to the row's name; it must share the namespace of PageRow for GoogleTest to
// find it.
void PrintTo(const PageRow& row, std::ostream* out)
{
    *out << row.name;
}

class ServerPagePaths : public testing::TestWithParam<PageRow>
{};

TEST_P(ServerPagePaths, BuildsTheServersUrlForThePlace)
{
    // The host is given in mixed case and expected in lower case in the URL.
    const Origin origin(QStringLiteral("https://Vudi.Example.com"));
    // The second argument says whether the user is an administrator. It is true here because the
    // table includes the Admin page.
    const QUrl url = GetParam().page.url(origin, true);
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("https://vudi.example.com") +
                                                    QString::fromUtf8(GetParam().pathAndQuery));
    // A built URL must also pass the origin's own membership check.
    EXPECT_TRUE(origin.contains(url));
}

// The kinds in the first rows need no id; the later ones place it in the path. For a group the
// project comes first and the room second, and a settings tab goes into the query instead of the
// path. The trailing lambda supplies the test names.
INSTANTIATE_TEST_SUITE_P(
    EveryPlace, ServerPagePaths,
    testing::Values(
        PageRow{"coworker", ServerPage(Kind::Coworker), "/team/new"},
        PageRow{"manage", ServerPage(Kind::Manage), "/team/manage"},
        PageRow{"skills", ServerPage(Kind::Skills), "/team/skills"},
        PageRow{"inbox", ServerPage(Kind::Inbox), "/team/activity/needs-you"},
        PageRow{"attention", ServerPage(Kind::Attention), "/agents/attention"},
        PageRow{"updates", ServerPage(Kind::Updates), "/team/activity/updates"},
        PageRow{"admin", ServerPage(Kind::Admin), "/admin"},
        PageRow{"research", ServerPage(Kind::Research), "/research"},
        PageRow{"schedules", ServerPage(Kind::Schedules), "/automations"},
        PageRow{"projects", ServerPage(Kind::Projects), "/projects"},
        PageRow{"files", ServerPage(Kind::Files), "/files"},
        PageRow{"voda", ServerPage(Kind::Voda), "/voda/devices"},
        PageRow{"permissions", ServerPage(Kind::Permissions), "/voda/permissions"},
        PageRow{"agent", ServerPage(Kind::Agent, id),
                "/agents/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/tasks"},
        PageRow{"profile", ServerPage(Kind::Profile, id),
                "/team/@3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/about"},
        PageRow{"access", ServerPage(Kind::Access, id),
                "/team/@3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/access"},
        PageRow{"task", ServerPage(Kind::Task, id),
                "/agents/tasks/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A"},
        PageRow{"chat", ServerPage(Kind::Chat, id), "/c/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A"},
        PageRow{"vodaChat", ServerPage(Kind::VodaChat, id),
                "/voda/sessions/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A"},
        PageRow{"project", ServerPage(Kind::Project, room),
                "/p/0f8b7c1e-6a5d-4c3b-9a21-5e4d3c2b1a09"},
        PageRow{"board", ServerPage(Kind::Board, id),
                "/p/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/board"},
        PageRow{"continuous", ServerPage(Kind::Continuous, id),
                "/p/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/continuous"},
        PageRow{"coordinator", ServerPage(Kind::Coordinator, id),
                "/p/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/coordinator"},
        PageRow{"group", ServerPage::group(id, room),
                "/p/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A/rooms/"
                "0f8b7c1e-6a5d-4c3b-9a21-5e4d3c2b1a09"},
        PageRow{"settings", ServerPage::settings(Preference::ApiKeys), "/settings?tab=api-keys"}),
    [](const testing::TestParamInfo<PageRow>& info) { return std::string(info.param.name); });

TEST(ServerPage, KeepsThePortOfTheOrigin)
{
    // Passing false shows that settings don't need an administrator.
    const QUrl url = ServerPage::settings(Preference::ApiKeys)
                         .url(Origin(QStringLiteral("https://vudi.example.com:8443")), false);
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), QStringLiteral("/settings"));
    EXPECT_EQ(url.query(QUrl::FullyEncoded), QStringLiteral("tab=api-keys"));
}

TEST(ServerPage, RefusesIdentifiersThatAreNotUuids)
{
    const Origin origin(QStringLiteral("https://vudi.example.com"));
    const QString refusal = QStringLiteral("This item has no valid identifier.");
    // The array is built outside refusalOf(), so a constructor that threw would break the test.
    // The rows cover plain names, an empty id, percent-encoded dots, a valid id with a path
    // appended and a UUID in braces. In a group, one bad id is enough, whichever of the two it is.
    const ServerPage pages[] = {
        ServerPage(Kind::Profile, QStringLiteral("ada")),
        ServerPage(Kind::Chat, QString()),
        ServerPage(Kind::Chat, QStringLiteral("%2E%2E")),
        ServerPage(Kind::Chat, id + QStringLiteral("/../admin")),
        ServerPage(Kind::Task, QStringLiteral("{") + id + QStringLiteral("}")),
        ServerPage::group(id, QStringLiteral("room-1")),
        ServerPage::group(QStringLiteral("project-1"), room),
    };
    for (const ServerPage& page : pages)
        EXPECT_EQ(refusalOf([&] { page.url(origin, true); }), refusal)
            << page.ids().join(QLatin1Char(' ')).toStdString();
}

TEST(ServerPage, AdministrationNeedsAnAdministrator)
{
    const Origin origin(QStringLiteral("https://vudi.example.com"));
    // The same page is refused or built depending only on the flag, while Files is built without
    // it.
    EXPECT_EQ(refusalOf([&] { ServerPage(Kind::Admin).url(origin, false); }),
              QStringLiteral("An administrator account is required."));
    EXPECT_EQ(ServerPage(Kind::Admin).url(origin, true).path(), QStringLiteral("/admin"));
    EXPECT_EQ(ServerPage(Kind::Files).url(origin, false).path(), QStringLiteral("/files"));
}

TEST(ServerPage, SettingsTabsHaveTheirKeysAndTitlesInOrder)
{
    // The order of the rows is part of the expectation, as it is collected and compared with
    // allPreferences() below. A new tab needs its row at the matching position.
    const struct
    {
        Preference tab;
        const char* rawValue;
        const char* title;
    } tabs[] = {
        {Preference::Profile, "profile", "Profile and usage"},
        {Preference::Appearance, "appearance", "Appearance"},
        {Preference::Notifications, "notifications", "Notifications"},
        {Preference::Email, "email", "Email notifications"},
        {Preference::Defaults, "defaults", "Chat defaults"},
        {Preference::Browsers, "browsers", "Browser storage"},
        {Preference::Memories, "memories", "Memories"},
        {Preference::Access, "access", "Access rules"},
        {Preference::Mcps, "mcps", "MCP connections"},
        {Preference::Git, "git", "Git keys"},
        {Preference::ApiKeys, "api-keys", "API keys"},
        {Preference::Research, "research", "Research connection"},
    };
    QList<Preference> order;
    for (const auto& row : tabs) {
        order.append(row.tab);
        EXPECT_EQ(ServerPage::rawValue(row.tab), QLatin1String(row.rawValue));
        EXPECT_EQ(ServerPage::title(row.tab), QLatin1String(row.title));
        // Looking up the key must lead back to the same tab, so no two tabs can share a key.
        EXPECT_EQ(ServerPage::preference(QLatin1String(row.rawValue)), row.tab);
    }
    EXPECT_EQ(ServerPage::allPreferences(), order);
    // The lookup is exact: capitals, an underscore for the hyphen or a leading blank yield no tab.
    for (const char* unknown : {"", "Profile", "apiKeys", "api_keys", " git"})
        EXPECT_EQ(ServerPage::preference(QLatin1String(unknown)), std::nullopt) << unknown;
}

TEST(ServerPage, EqualPagesHaveTheSameCaseAndPayload)
{
    EXPECT_EQ(ServerPage(Kind::Chat, id), ServerPage(Kind::Chat, id));
    EXPECT_NE(ServerPage(Kind::Chat, id), ServerPage(Kind::VodaChat, id));
    // Ids are compared as text, so the same UUID in another letter case is a different page.
    EXPECT_NE(ServerPage(Kind::Chat, id), ServerPage(Kind::Chat, id.toLower()));
    EXPECT_NE(ServerPage::group(id, room), ServerPage::group(room, id));
    EXPECT_NE(ServerPage::settings(Preference::Git), ServerPage::settings(Preference::Mcps));

    // Four pages go in and two are equal, which leaves three. This needs a hash that agrees with
    // equality: equal pages must hash alike, or the duplicate would not reliably be dropped.
    const QSet<ServerPage> pages{ServerPage(Kind::Chat, id), ServerPage(Kind::Chat, id),
                                 ServerPage::settings(Preference::Git), ServerPage(Kind::Inbox)};
    EXPECT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages.contains(ServerPage::settings(Preference::Git)));
}

} // namespace

} // namespace ServerPageTestLocal
