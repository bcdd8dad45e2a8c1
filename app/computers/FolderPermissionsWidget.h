/*
 * Declares the widget that shows one folder's grants and project policies and asks before a grant
 * is turned off or a project is allowed.
 */
#pragma once

#include "app/computers/FolderPermissions.h"

#include <QWidget>

class Problem;
class QBoxLayout;
class QLabel;
class SectionBox;

// One folder's section of "Project permissions".
class FolderPermissionsWidget : public QWidget
{
    Q_OBJECT

public:
    // Becomes the parent of `permissions`, which is deleted with this widget, and starts its first
    // load.
    explicit FolderPermissionsWidget(FolderPermissions* permissions, QWidget* parent = nullptr);

    FolderPermissions& permissions() const { return *m_permissions; }

private:
    void redraw();
    QWidget* grantRow(const QString& title, bool on, const FolderAction& action);
    void confirmTurnOff(const FolderAction& action);
    void confirmAllow(const Record& row);

    FolderPermissions* m_permissions;
    SectionBox* m_group;
    QWidget* m_body;
    Problem* m_problem;
    QLabel* m_path;
    QBoxLayout* m_grants;
    QBoxLayout* m_rows;
};
