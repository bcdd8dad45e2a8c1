/*
 * Turns a kind of page, its identifiers and an optional settings tab into an address on the
 * signed-in server. The constructors fix how many identifiers a kind has, url() checks them and
 * adds the tab, and path() supplies the route. One table ties each settings tab to its URL key and
 * its title, and the lookups in both directions read it. Pages compare and hash by value, so they
 * can serve as keys.
 */
#include "client/documents/ServerPage.h"

#include "client/api/Origin.h"
#include "client/api/VudiError.h"
#include "client/text/TextRules.h"

#include <QHashFunctions>
#include <QUrlQuery>
#include <algorithm>

namespace {

// One row of the table below. The strings are literals, so the pointers stay valid for the whole
// run.
struct Tab
{
    ServerPage::Preference tab;
    const char* rawValue;
    const char* title;
};

// Each Preference needs a row here, because row() relies on finding one. The order of the rows is
// the order allPreferences() returns.
constexpr Tab tabs[] = {
    {ServerPage::Preference::Profile, "profile", "Profile and usage"},
    {ServerPage::Preference::Appearance, "appearance", "Appearance"},
    {ServerPage::Preference::Notifications, "notifications", "Notifications"},
    {ServerPage::Preference::Email, "email", "Email notifications"},
    {ServerPage::Preference::Defaults, "defaults", "Chat defaults"},
    {ServerPage::Preference::Browsers, "browsers", "Browser storage"},
    {ServerPage::Preference::Memories, "memories", "Memories"},
    {ServerPage::Preference::Access, "access", "Access rules"},
    {ServerPage::Preference::Mcps, "mcps", "MCP connections"},
    {ServerPage::Preference::Git, "git", "Git keys"},
    {ServerPage::Preference::ApiKeys, "api-keys", "API keys"},
    {ServerPage::Preference::Research, "research", "Research connection"},
};

const Tab& row(ServerPage::Preference tab)
{
    // The result of the search is used without a test for the end, which holds only while the
    // table covers the whole enum.
    return *std::find_if(std::begin(tabs), std::end(tabs),
                         [tab](const Tab& candidate) { return candidate.tab == tab; });
}

// How many identifiers a place of this kind carries.
int idCount(ServerPage::Kind kind)
{
    using Kind = ServerPage::Kind;
    if (kind == Kind::Group)
        return 2;
    // Compares positions in the enum: every kind from Agent to Coordinator has one identifier. A
    // kind added between them is counted the same way, and one added elsewhere gets none unless it
    // is handled here.
    if (kind >= Kind::Agent && kind <= Kind::Coordinator)
        return 1;
    return 0;
}

} // namespace

ServerPage::ServerPage(Kind kind, QStringList ids, std::optional<Preference> tab)
    : m_kind(kind), m_ids(std::move(ids)), m_tab(tab)
{
    // These assertions state the rule for all constructors and are checked only in builds that
    // enable them. Settings has to come from settings(), since the constructor taking just a kind
    // passes no tab.
    Q_ASSERT(m_ids.size() == idCount(kind));
    Q_ASSERT(m_tab.has_value() == (kind == Kind::Settings));
}

ServerPage::ServerPage(Kind kind) : ServerPage(kind, {}, std::nullopt)
{}

ServerPage::ServerPage(Kind kind, QString id) : ServerPage(kind, {std::move(id)}, std::nullopt)
{}

ServerPage ServerPage::group(QString project, QString room)
{
    return ServerPage(Kind::Group, {std::move(project), std::move(room)}, std::nullopt);
}

ServerPage ServerPage::settings(Preference tab)
{
    return ServerPage(Kind::Settings, {}, tab);
}

QString ServerPage::path(bool admin) const
{
    // Empty for kinds without an identifier, whose routes do not use it.
    const QString id = m_ids.value(0);
    switch (m_kind) {
    case Kind::Coworker:
        return QStringLiteral("/team/new");
    case Kind::Manage:
        return QStringLiteral("/team/manage");
    case Kind::Skills:
        return QStringLiteral("/team/skills");
    case Kind::Inbox:
        return QStringLiteral("/team/activity/needs-you");
    case Kind::Attention:
        return QStringLiteral("/agents/attention");
    case Kind::Updates:
        return QStringLiteral("/team/activity/updates");
    case Kind::Admin:
        // The only route that depends on the account: everyone else gets an error instead of an
        // address.
        if (!admin)
            throw VudiError(QStringLiteral("An administrator account is required."));
        return QStringLiteral("/admin");
    case Kind::Research:
        return QStringLiteral("/research");
    case Kind::Schedules:
        return QStringLiteral("/automations");
    case Kind::Projects:
        return QStringLiteral("/projects");
    case Kind::Files:
        return QStringLiteral("/files");
    case Kind::Voda:
        return QStringLiteral("/voda/devices");
    case Kind::Permissions:
        return QStringLiteral("/voda/permissions");
    case Kind::Agent:
        return QStringLiteral("/agents/") + id + QStringLiteral("/tasks");
    case Kind::Profile:
        return QStringLiteral("/team/@") + id + QStringLiteral("/about");
    case Kind::Access:
        return QStringLiteral("/team/@") + id + QStringLiteral("/access");
    case Kind::Task:
        return QStringLiteral("/agents/tasks/") + id;
    case Kind::Chat:
        return QStringLiteral("/c/") + id;
    case Kind::VodaChat:
        return QStringLiteral("/voda/sessions/") + id;
    case Kind::Project:
        return QStringLiteral("/p/") + id;
    case Kind::Board:
        return QStringLiteral("/p/") + id + QStringLiteral("/board");
    case Kind::Continuous:
        return QStringLiteral("/p/") + id + QStringLiteral("/continuous");
    case Kind::Coordinator:
        return QStringLiteral("/p/") + id + QStringLiteral("/coordinator");
    case Kind::Group:
        return QStringLiteral("/p/") + id + QStringLiteral("/rooms/") + m_ids.value(1);
    case Kind::Settings:
        return QStringLiteral("/settings");
    }
    // Every kind returns or throws above. The switch has no default, so compilers can warn when a
    // new kind has no route.
    Q_UNREACHABLE();
}

QUrl ServerPage::url(const Origin& origin, bool admin) const
{
    // Checked before path() joins the identifiers into the route. A missing one reads as an empty
    // string and fails too.
    for (int index = 0; index < idCount(m_kind); ++index) {
        if (!TextRules::isUuid(m_ids.value(index)))
            throw VudiError(QStringLiteral("This item has no valid identifier."));
    }
    QUrl url = origin.url();
    // DecodedMode takes the path literally, so a percent sign in it would not be read as the start
    // of an escape.
    url.setPath(path(admin), QUrl::DecodedMode);
    if (m_tab) {
        QUrlQuery query;
        // The Git tab, for example, gives /settings?tab=git.
        query.addQueryItem(QStringLiteral("tab"), rawValue(*m_tab));
        url.setQuery(query);
    }
    // Tests the finished address, after path and query are set, so nothing invalid or outside the
    // origin is returned.
    if (!url.isValid() || !origin.contains(url))
        throw VudiError(QStringLiteral("Invalid address."));
    return url;
}

QString ServerPage::rawValue(Preference tab)
{
    return QString::fromLatin1(row(tab).rawValue);
}

QString ServerPage::title(Preference tab)
{
    return QString::fromLatin1(row(tab).title);
}

QList<ServerPage::Preference> ServerPage::allPreferences()
{
    QList<Preference> all;
    for (const Tab& candidate : tabs)
        all.append(candidate.tab);
    return all;
}

std::optional<ServerPage::Preference> ServerPage::preference(const QString& rawValue)
{
    for (const Tab& candidate : tabs) {
        // The comparison respects case: "git" is found, while "Git" gives no tab.
        if (rawValue == QLatin1String(candidate.rawValue))
            return candidate.tab;
    }
    return std::nullopt;
}

size_t qHash(const ServerPage& page, size_t seed)
{
    // Hashes the same fields that operator== compares, so equal pages get equal hashes. A field
    // added to the class is compared automatically, but has to be added here by hand to count in
    // the hash.
    seed = qHashMulti(seed, static_cast<int>(page.kind()));
    for (const QString& id : page.ids())
        seed = qHashMulti(seed, id);
    if (page.tab())
        seed = qHashMulti(seed, ServerPage::rawValue(*page.tab()));
    return seed;
}
