#pragma once

#include "app/computers/FolderPermissions.h"

#include <QWidget>

class Problem;
class QBoxLayout;

// One folder's section of "Project permissions".
class FolderPermissionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FolderPermissionsWidget(FolderPermissions* permissions, QWidget* parent = nullptr);

private:
    void redraw();
    QWidget* grantRow(const QString& title, bool on, const FolderAction& action);
    void confirmTurnOff(const FolderAction& action);
    void confirmAllow(const Record& row);

    FolderPermissions* m_permissions;
    QWidget* m_body;
    Problem* m_problem;
    QBoxLayout* m_rows;
};
