#pragma once

#include "app/skills/SkillsRequest.h"

#include <QWidget>

class NavigationStack;
class QBoxLayout;
class TeamManage;

// Draws "Manage" on a sheet's stack: routines and the learned skills are pushed onto the same
// stack; computers, permissions and archived coworkers open as server pages in a page sheet.
class TeamManageWidget : public QWidget
{
    Q_OBJECT

public:
    TeamManageWidget(SkillsRequest request, NavigationStack& stack, QWidget* parent = nullptr);

    TeamManage& manage() const { return *m_manage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void openRoutines(const Record& agent);
    void showPage(const class ServerPage& page);

    SkillsRequest m_request;
    TeamManage* m_manage;
    NavigationStack& m_stack;
    QBoxLayout* m_scheduled = nullptr;
    QBoxLayout* m_computers = nullptr;
    QBoxLayout* m_archived = nullptr;
};
