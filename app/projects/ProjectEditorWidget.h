#pragma once

#include "app/projects/ProjectEditor.h"

#include <QWidget>

class NavigationStack;
class QBoxLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Draws one project's page on a sheet's stack; its group chats are pushed onto the same stack.
class ProjectEditorWidget : public QWidget
{
    Q_OBJECT

public:
    // `close` ends the page: back on the stack, or the whole sheet when the page is its root.
    ProjectEditorWidget(ProjectsRequest request, Record project, NavigationStack& stack,
                        std::function<void()> close, QWidget* parent = nullptr);

    ProjectEditor& editor() { return *m_editor; }

protected:
    // The record's name and instructions come back, and members and skills load, each time the
    // page comes back into view.
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    QWidget* memberRow(const Record& member);
    QPushButton* link(const QString& objectName, const QString& text, QBoxLayout* rows);
    void openPage(const ServerPage& page);
    void ask(const QString& question, std::function<void()> confirmed);

    ProjectsRequest m_request;
    ProjectEditor* m_editor;
    NavigationStack& m_stack;
    std::function<void()> m_close;
    QWidget* m_form;
    QGroupBox* m_projectSection;
    QLineEdit* m_name;
    QPlainTextEdit* m_instructions;
    QPushButton* m_save;
    QPushButton* m_continuous;
    QBoxLayout* m_members = nullptr;
    QWidget* m_invite;
    QLineEdit* m_email;
    QPushButton* m_inviteButton;
    QGroupBox* m_skillsSection;
    QBoxLayout* m_skills = nullptr;
};
