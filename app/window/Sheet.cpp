#include "app/window/Sheet.h"

Sheet::Sheet(Kind kind) : m_kind(kind)
{}

Sheet Sheet::newChat(std::optional<QString> project)
{
    Sheet sheet(create);
    sheet.m_project = std::move(project);
    return sheet;
}

Sheet Sheet::settings(Record chat)
{
    Sheet sheet(modify);
    sheet.m_record = std::move(chat);
    return sheet;
}

Sheet Sheet::manageProject(Record project)
{
    Sheet sheet(manage);
    sheet.m_record = std::move(project);
    return sheet;
}

Sheet Sheet::openLink(QString address)
{
    Sheet sheet(link);
    sheet.m_address = std::move(address);
    return sheet;
}

QString Sheet::id() const
{
    switch (m_kind) {
    case create:
        return QStringLiteral("create");
    case modify:
        return QStringLiteral("modify");
    case manage:
        return QStringLiteral("manage-") + m_record.id();
    case link:
        return QStringLiteral("link");
    case computers:
        return QStringLiteral("computers");
    case newProject:
        return QStringLiteral("project");
    case preferences:
        return QStringLiteral("preferences");
    case projects:
        return QStringLiteral("projects");
    case library:
        return QStringLiteral("library");
    case team:
        return QStringLiteral("team");
    case tools:
        return QStringLiteral("tools");
    case inbox:
        return QStringLiteral("inbox");
    }
    return {};
}
