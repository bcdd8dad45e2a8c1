/*
 * Puts together the rows of a tools list, grouped in sections, and remembers which server page is
 * chosen. sections() works everything out anew from the workspace on each call, so `changed` tells
 * listeners to ask again. A row leads either to one of the application's screens, made by push(),
 * or to a server page, made by link().
 */
#include "app/kit/ToolsView.h"

#include "app/kit/HasNativeScreen.h"
#include "app/workspace/Workspace.h"

namespace {

ToolsView::Row push(QString title, QString symbol, Screen screen)
{
    ToolsView::Row row;
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.screen = screen;
    return row;
}

ToolsView::Row link(QString title, QString symbol, ServerPage page)
{
    ToolsView::Row row;
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    // Asked before `page` is moved from on the next line; the other way round it would test an
    // emptied value.
    row.globe = !hasNativeScreen(page);
    row.page = std::move(page);
    return row;
}

// Gives four rows, or six when `voda` is set, the extra two at the end.
QList<ToolsView::Row> workRows(bool voda)
{
    ToolsView::Row research =
        push(QStringLiteral("Research"), QStringLiteral("magnifyingglass"), Screen::Research);
    research.identifier = QStringLiteral("tools-research");
    ToolsView::Row library =
        push(QStringLiteral("File history and sharing"), QStringLiteral("folder"), Screen::Library);
    // The person's own library root.
    library.place = LibraryLocation{};
    library.screenTitle = QStringLiteral("My files");

    QList<ToolsView::Row> rows{
        research,
        link(QStringLiteral("Schedules and automations"), QStringLiteral("calendar"),
             ServerPage(ServerPage::Kind::Schedules)),
        push(QStringLiteral("Projects and group chats"), QStringLiteral("person.3"),
             Screen::Projects),
        library,
    };
    if (voda) {
        rows.append(link(QStringLiteral("Computer settings"), QStringLiteral("desktopcomputer"),
                         ServerPage(ServerPage::Kind::Voda)));
        rows.append(link(QStringLiteral("Voda permissions"), QStringLiteral("hand.raised"),
                         ServerPage(ServerPage::Kind::Permissions)));
    }
    return rows;
}

QList<ToolsView::Row> settingsRows()
{
    QList<ToolsView::Row> rows;
    for (const ServerPage::Preference tab : ServerPage::allPreferences()) {
        // These rows all open the same screen; the tab set below tells them apart, and the
        // identifier is derived from it.
        ToolsView::Row row =
            push(ServerPage::title(tab), QStringLiteral("gearshape"), Screen::Settings);
        row.tab = tab;
        row.identifier = QStringLiteral("settings-") + ServerPage::rawValue(tab);
        rows.append(row);
    }
    return rows;
}

} // namespace

// The workspace is held by reference and has to outlive this object.
ToolsView::ToolsView(Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace)
{
    connect(&workspace, &Workspace::vodaEnabledChanged, this, &ToolsView::changed);
    connect(&workspace, &Workspace::accountChanged, this, &ToolsView::changed);
}

QList<ToolsView::Section> ToolsView::sections() const
{
    QList<Section> sections{
        {QStringLiteral("Work"), workRows(m_workspace.vodaEnabled())},
        {QStringLiteral("Settings and connections"), settingsRows()},
    };
    // The flag is read on each call, so an account change adds or drops this section when
    // listeners ask again.
    if (m_workspace.account().flag(QStringLiteral("isAdmin")))
        sections.append({QStringLiteral("Server"),
                         {push(QStringLiteral("Administration"), QStringLiteral("server.rack"),
                               Screen::Admin)}});
    return sections;
}

void ToolsView::setPage(std::optional<ServerPage> page)
{
    // Setting the same page again, or clearing when none is set, signals nothing.
    if (m_page == page)
        return;
    // Stored before the signal, so a listener that reads the page back finds the new one.
    m_page = std::move(page);
    Q_EMIT pageChanged();
}
