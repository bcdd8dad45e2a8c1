#pragma once

#include "app/skills/SkillsRequest.h"

#include <QWidget>

class NavigationStack;
class QBoxLayout;
class QComboBox;
class QLabel;
class SkillsView;

// Draws "Learned skills" on a sheet's stack; a skill's row pushes its review onto the same
// stack.
class SkillsViewWidget : public QWidget
{
    Q_OBJECT

public:
    SkillsViewWidget(SkillsRequest request, NavigationStack& stack, QWidget* parent = nullptr);

    SkillsView& view() const { return *m_view; }

protected:
    // Loaded again each time the list comes back into view, so a reviewed skill shows its state.
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void fillScopes();
    QWidget* skillRow(const Record& skill);
    void open(const Record& skill);

    SkillsRequest m_request;
    SkillsView* m_view;
    NavigationStack& m_stack;
    QComboBox* m_scope;
    QLabel* m_empty;
    QBoxLayout* m_rows = nullptr;
};
