/*
 * Sorts page kinds with a single switch on page.kind(); nothing else of the page is read.
 */
#include "app/kit/HasNativeScreen.h"

#include "client/documents/ServerPage.h"

bool hasNativeScreen(const ServerPage& page)
{
    using Kind = ServerPage::Kind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added later.
    switch (page.kind()) {
    case Kind::Agent:
    case Kind::Profile:
    case Kind::Access:
    case Kind::Task:
    case Kind::Coworker:
    case Kind::Manage:
    case Kind::Skills:
    case Kind::Inbox:
    case Kind::Attention:
    case Kind::Updates:
    case Kind::Schedules:
    case Kind::Voda:
    case Kind::Permissions:
    case Kind::Group:
    case Kind::Projects:
    case Kind::Board:
    case Kind::Continuous:
    case Kind::Coordinator:
    case Kind::Project:
    case Kind::Settings:
    case Kind::Admin:
    case Kind::Research:
    case Kind::Files:
        return true;
    // A conversation is the main window's, not a sheet's.
    case Kind::Chat:
    case Kind::VodaChat:
        return false;
    }
    // Reached only by a value that matches no case, which counts as having no native screen.
    return false;
}
