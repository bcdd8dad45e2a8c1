#pragma once

#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QString>
#include <functional>
#include <optional>

class Workspace;

// What the native screen of a server page in a page sheet is built from. The area that shows
// the team's pages registers its screen for this request under PageRequest::screen(); the group
// chats, the projects list, a project's page, the board, the continuous runs and a project's
// coordinator theirs under screen(page) of their page; and the pages that are rows of the Tools
// sheet (the files, research, the settings tabs, the administration) are shown by that row's
// screen, under toolsRow().
struct PageRequest
{
    using Finish = std::function<void(std::optional<Record>)>;

    static QString screen() { return QStringLiteral("team-page"); }
    static QString toolsRow() { return QStringLiteral("tools-row-page"); }
    static QString screen(const ServerPage& page)
    {
        switch (page.kind()) {
        case ServerPage::Kind::Group:
            return QStringLiteral("group-page");
        case ServerPage::Kind::Projects:
            return QStringLiteral("projects-page");
        case ServerPage::Kind::Board:
            return QStringLiteral("board-page");
        case ServerPage::Kind::Continuous:
            return QStringLiteral("continuous-page");
        case ServerPage::Kind::Coordinator:
            return QStringLiteral("coordinator-page");
        case ServerPage::Kind::Project:
            return QStringLiteral("project-page");
        case ServerPage::Kind::Files:
        case ServerPage::Kind::Research:
        case ServerPage::Kind::Settings:
        case ServerPage::Kind::Admin:
            return toolsRow();
        default:
            return screen();
        }
    }

    Workspace& workspace;
    ServerPage page;
    // Ends the screen: closes the sheet, then hands the record, or none, on. Never empty.
    Finish finish;
};
