/*
 * Fills the registry with the rows of the Tools sheet under three sections: "Work", "Settings and
 * connections" and "Server". Two helpers build them: push() leaves the page empty, so a click puts
 * a screen on the stack, and pageRow() starts from push() and sets the page, which a click opens
 * in a page sheet instead. Some rows also carry a condition, which ToolsView::sections() asks each
 * time it lists the rows.
 */
#include "app/window/ToolsRows.h"

#include "app/kit/IsAdministrator.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/ChatList.h"

namespace {

using Shown = std::function<bool(const ChatList&, const Record&)>;

// A row that pushes a screen; the placeholder until its area registers the screen.
ToolsRow push(QString section, QString title, QString symbol, QString identifier = {},
              Shown shown = {})
{
    ToolsRow row;
    row.section = std::move(section);
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.identifier = std::move(identifier);
    row.shown = std::move(shown);
    return row;
}

// The section is fixed to "Work" and no accessibility identifier is set, so a page row for another
// section has to be built from push() directly.
ToolsRow pageRow(QString title, QString symbol, ServerPage page, Shown shown = {})
{
    ToolsRow row =
        push(QStringLiteral("Work"), std::move(title), std::move(symbol), {}, std::move(shown));
    row.page = std::move(page);
    return row;
}

bool voda(const ChatList& chatList, const Record&)
{
    // ToolsView lists the rows again when the chat list reports VodaEnabled. A condition on
    // another part of the chat list would need its change passed on there too.
    return chatList.vodaEnabled();
}

bool administrator(const ChatList&, const Record& account)
{
    return isAdministrator(account);
}

} // namespace

// The order of the calls is the order on the sheet, so moving one moves its row, and the first row
// of a section places the section.
void registerToolsRows(ScreenRegistry& screens)
{
    const QString work = QStringLiteral("Work");
    screens.add(QStringLiteral("research"),
                push(work, QStringLiteral("Research"), QStringLiteral("magnifyingglass"),
                     QStringLiteral("tools-research")));
    screens.add(QStringLiteral("schedules"),
                pageRow(QStringLiteral("Schedules and automations"), QStringLiteral("calendar"),
                        ServerPage(ServerPage::Kind::Schedules)));
    screens.add(QStringLiteral("projects"),
                push(work, QStringLiteral("Projects and group chats"), QStringLiteral("person.3")));
    // The library area's screen opens the person's own root, titled "My files".
    screens.add(QStringLiteral("library"),
                push(work, QStringLiteral("File history and sharing"), QStringLiteral("folder")));
    screens.add(QStringLiteral("computer-settings"),
                pageRow(QStringLiteral("Computer settings"), QStringLiteral("desktopcomputer"),
                        ServerPage(ServerPage::Kind::Voda), voda));
    screens.add(QStringLiteral("voda-permissions"),
                pageRow(QStringLiteral("Voda permissions"), QStringLiteral("hand.raised"),
                        ServerPage(ServerPage::Kind::Permissions), voda));
    for (const ServerPage::Preference tab : ServerPage::allPreferences()) {
        // The same string serves as registry name and accessibility identifier. rowOf() in
        // ToolsRowPages.cpp builds it the same way to find the row of a settings page, so the
        // prefix must change in both places or the lookup ends at the placeholder.
        const QString identifier = QStringLiteral("settings-") + ServerPage::rawValue(tab);
        screens.add(identifier,
                    push(QStringLiteral("Settings and connections"), ServerPage::title(tab),
                         QStringLiteral("gearshape"), identifier));
    }
    screens.add(QStringLiteral("admin"),
                push(QStringLiteral("Server"), QStringLiteral("Administration"),
                     QStringLiteral("server.rack"), {}, administrator));
}
