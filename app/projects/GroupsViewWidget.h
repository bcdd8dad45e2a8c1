/*
 * Pairs a page of controls with the GroupsView that holds its state. The constructor makes both
 * and connects them; after that redraw is the one place that copies the state back into the
 * controls.
 */
#pragma once

#include "app/projects/GroupsView.h"

#include <QWidget>

class NavigationStack;
class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Draws a project's group chats on a sheet's stack; a room's conversation is pushed onto it.
class GroupsViewWidget : public QWidget
{
    Q_OBJECT

public:
    GroupsViewWidget(ProjectsRequest request, Record project, NavigationStack& stack,
                     QWidget* parent = nullptr);

    GroupsView& view() { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    QWidget* roomRow(const Record& room);
    void ask();
    void open(const QString& room);

    ProjectsRequest m_request;
    // A child of this widget, so it lives as long as the page does.
    GroupsView* m_view;
    // Held by reference: the stack must outlive the page.
    NavigationStack& m_stack;
    QWidget* m_form;
    QCheckBox* m_archived;
    // Null until the constructor builds the list section, which must happen before the first
    // redraw.
    QBoxLayout* m_rooms = nullptr;
    QWidget* m_creation;
    QLineEdit* m_title;
    QPlainTextEdit* m_topic;
    QPushButton* m_create;
};
