#pragma once

#include "app/kit/Screen.h"
#include "client/documents/ServerPage.h"
#include "client/library/LibraryLocation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class Workspace;

// The "Tools" sheet: the work areas that are not conversations, every settings page and, for
// administrators, the server's administration. It follows the workspace: the computer rows come
// and go with the Voda feature, the "Server" section with the administrator right.
class ToolsView : public QObject
{
    Q_OBJECT

public:
    // A row either pushes a screen onto the sheet's own stack or opens a server page in a
    // page sheet.
    struct Row
    {
        QString title;
        QString symbol;
        // Push rows.
        std::optional<Screen> screen;
        std::optional<ServerPage::Preference> tab;
        std::optional<LibraryLocation> place;
        QString screenTitle;
        // Page rows.
        std::optional<ServerPage> page;
        // Empty: no accessibility identifier.
        QString identifier;
        // A page row whose page opens on the web.
        bool globe = false;
    };

    struct Section
    {
        QString title;
        QList<Row> rows;
    };

    explicit ToolsView(Workspace& workspace, QObject* parent = nullptr);

    Workspace& workspace() const { return m_workspace; }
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
    std::optional<ServerPage> m_page;
};
