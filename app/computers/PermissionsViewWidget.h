#pragma once

#include "app/computers/PermissionsView.h"

#include <QHash>
#include <QWidget>

class ChatList;
class FolderPermissionsWidget;
class Problem;
class QBoxLayout;
class QLabel;

// "Project permissions": one section per folder, or the placeholder when there is none.
class PermissionsViewWidget : public QWidget
{
    Q_OBJECT

public:
    PermissionsViewWidget(std::shared_ptr<VudiAPI> api, ChatList& list,
                          std::optional<QString> folder, QWidget* parent = nullptr);

    PermissionsView& view() const { return *m_view; }

private:
    void redraw();

    PermissionsView* m_view;
    ChatList& m_list;
    Problem* m_problem;
    QLabel* m_loading;
    QWidget* m_empty;
    QBoxLayout* m_sections;
    // The sections by folder id: a reload updates them in place, keeping each one's rows and
    // problem line.
    QHash<QString, FolderPermissionsWidget*> m_shown;
};
