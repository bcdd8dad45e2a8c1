#pragma once

#include <QWidget>

class ClientView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Record;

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

private:
    void scheduleRedraw();
    void redraw();
    void redrawProjects();
    void redrawRows();
    void readQuery();
    void chooseRow();
    QWidget* rowLabel(const Record& chat);

    ClientView& m_view;
    bool m_shown = false;
    bool m_redrawPending = false;
    QLineEdit* m_search;
    QPushButton* m_voda;
    QPushButton* m_computers;
    QLabel* m_online;
    QPushButton* m_thisMac;
    QToolButton* m_projectsHeader;
    QWidget* m_projectsBody;
    QVBoxLayout* m_projectRows;
    QLabel* m_scope;
    QLabel* m_connection;
    QComboBox* m_filter;
    QProgressBar* m_loading;
    QLabel* m_empty;
    QListWidget* m_rows;
};
