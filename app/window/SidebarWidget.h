#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <utility>

class ChatListWidget;
class ClampedLabel;
class ClientView;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SidebarEntry;

// The window's first column: the search field, the shortcuts, the projects and the chats of the
// account as the window narrows and filters them.
class SidebarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarWidget(ClientView& view, QWidget* parent = nullptr);

    // The context menu of a chat row, as a right click opens it.
    QMenu* rowMenu(const Record& chat, QWidget* parent);
    // The context menu of a project row.
    QMenu* projectMenu(const Record& project, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRedraw();
    void redraw();
    void redrawProjects();
    void redrawRows();
    // Rows look selected as the list's selection is.
    void showSelection();
    void showCurrentRow();
    void readQuery();
    void chooseRow();

    ClientView& m_view;
    bool m_shown = false;
    bool m_redrawPending = false;
    QLineEdit* m_search;
    QScrollArea* m_scroll;
    SidebarEntry* m_voda;
    SidebarEntry* m_computers;
    QLabel* m_online;
    SidebarEntry* m_thisMac;
    QToolButton* m_projectsHeader;
    QWidget* m_projectsBody;
    QVBoxLayout* m_projectRows;
    // The projects and the chosen one the project rows were drawn from.
    std::optional<std::pair<QList<Record>, std::optional<QString>>> m_shownProjects;
    ClampedLabel* m_scope;
    QLabel* m_connection;
    QComboBox* m_filter;
    QProgressBar* m_loading;
    QLabel* m_empty;
    ChatListWidget* m_rows;
};
