#pragma once

#include "client/api/Record.h"

#include <QString>
#include <optional>

// The one sheet the main window shows at a time. Its kind names the screen registered for the
// window's sheets (SheetRequest); sheets are told apart by `id()`: a sheet with another id
// replaces the content of the one that is up.
class Sheet
{
public:
    // A sheet without payload.
    explicit Sheet(QString kind);

    // A new chat, in the project when one is given.
    static Sheet newChat(std::optional<QString> project);
    // The settings of a chat.
    static Sheet settings(Record chat);
    // The settings page of a project.
    static Sheet manageProject(Record project);
    // The open-link sheet, filled with the address.
    static Sheet openLink(QString address);

    const QString& kind() const { return m_kind; }
    const QString& id() const { return m_id; }
    const std::optional<QString>& project() const { return m_project; }
    const Record& record() const { return m_record; }
    const QString& address() const { return m_address; }

    friend bool operator==(const Sheet&, const Sheet&) = default;

private:
    QString m_kind;
    QString m_id;
    std::optional<QString> m_project;
    Record m_record;
    QString m_address;
};
