#pragma once

#include "client/documents/ServerPage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class ScreenRegistry;
class Workspace;

// The "Tools" sheet: the rows the areas registered (ToolsRow), the work areas that are not
// conversations, every settings page and, for administrators, the server's administration. It
// follows the workspace: rows come and go with the Voda feature and the administrator right.
class ToolsView : public QObject
{
    Q_OBJECT

public:
    // A row either pushes a screen onto the sheet's own stack or opens a server page in a
    // page sheet.
    struct Row
    {
        // The name the row is registered under.
        QString name;
        QString title;
        QString symbol;
        // Empty: no accessibility identifier.
        QString identifier;
        std::optional<ServerPage> page;
        // A page row whose page opens on the web.
        bool globe = false;
    };

    struct Section
    {
        QString title;
        QList<Row> rows;
    };

    ToolsView(Workspace& workspace, const ScreenRegistry& screens, QObject* parent = nullptr);

    Workspace& workspace() const { return m_workspace; }
    const ScreenRegistry& screens() const { return m_screens; }
    QList<Section> sections() const;

    // The page shown in a page sheet over the list.
    const std::optional<ServerPage>& page() const { return m_page; }
    void setPage(std::optional<ServerPage> page);

Q_SIGNALS:
    // The sections changed.
    void changed();
    void pageChanged();

private:
    Workspace& m_workspace;
    const ScreenRegistry& m_screens;
    std::optional<ServerPage> m_page;
};
