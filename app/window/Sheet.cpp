/*
 * Builds each sheet from its kind and adds the payload that kind carries.
 */
#include "app/window/Sheet.h"

// The id copies the member m_kind, since the parameter is already moved from; m_kind must stay
// declared before m_id.
Sheet::Sheet(QString kind) : m_kind(std::move(kind)), m_id(m_kind)
{}

Sheet Sheet::newChat(std::optional<QString> project)
{
    Sheet sheet(QStringLiteral("create"));
    sheet.m_project = std::move(project);
    return sheet;
}

Sheet Sheet::settings(Record chat)
{
    Sheet sheet(QStringLiteral("modify"));
    sheet.m_record = std::move(chat);
    return sheet;
}

Sheet Sheet::manageProject(Record project)
{
    Sheet sheet(QStringLiteral("manage"));
    // Each project's settings are a sheet of their own.
    sheet.m_id = QStringLiteral("manage-") + project.id();
    // Moved only after project.id() was read above.
    sheet.m_record = std::move(project);
    return sheet;
}

Sheet Sheet::openLink(QString address)
{
    Sheet sheet(QStringLiteral("link"));
    sheet.m_address = std::move(address);
    return sheet;
}
