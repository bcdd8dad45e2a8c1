/*
 * Builds one project's page and keeps it in step with a ProjectEditor. The constructor lays out
 * the sections and connects them; showing the page makes the editor fill its fields and load, and
 * redraw then copies the editor's state into the controls. Typing goes to the editor's setters.
 * Inviting, transferring and removing go through ask first, while saving and skill switches are
 * sent at once. The links lead elsewhere, either by pushing a page onto the shared stack or
 * through handlers in the request.
 */
#include "app/projects/ProjectEditorWidget.h"

#include "app/kit/AccountRefresh.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "app/projects/CoordinatorViewWidget.h"
#include "app/projects/GroupsViewWidget.h"
#include "app/projects/ProjectOverviewWidget.h"
#include "client/async/TaskSlot.h"
#include "client/documents/ServerPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The request is copied into m_request before the argument is moved into the editor, which relies
// on m_request being declared first. The page needs its own copy for the links, which use the
// request's handlers.
ProjectEditorWidget::ProjectEditorWidget(ProjectsRequest request, Record project,
                                         NavigationStack& stack, std::function<void()> close,
                                         QWidget* parent)
    : QWidget(parent), m_request(request),
      m_editor(new ProjectEditor(std::move(request), std::move(project), this)), m_stack(stack),
      m_close(std::move(close)), m_form(new QWidget), m_name(new QLineEdit),
      m_instructions(new MultiLineField),
      m_save(FormLook::button(QStringLiteral("project-save"), QStringLiteral("Save changes"))),
      m_invite(new QWidget), m_email(new QLineEdit),
      m_inviteButton(
          FormLook::button(QStringLiteral("project-invite"), QStringLiteral("Invite member")))
{
    setObjectName(QStringLiteral("project-editor"));
    // Taken once and captured by value in the link handlers that need only the id.
    const QString id = m_editor->project().id();
    QBoxLayout* column = nullptr;
    // Sets column, which is null before; the sections below are added to it in the order they
    // appear on the page.
    fillWith(this, formPage(m_editor->activity(), m_form, column, FormHeight::fitted));

    QBoxLayout* fields = nullptr;
    m_projectSection = FormLook::section(QStringLiteral("Project"), fields);
    m_name->setObjectName(QStringLiteral("project-name"));
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    m_instructions->setObjectName(QStringLiteral("project-instructions"));
    m_instructions->setPlaceholderText(QStringLiteral("Shared instructions"));
    m_instructions->setTabChangesFocus(true);
    m_instructions->setMaximumHeight(160);
    fields->addWidget(m_name);
    fields->addWidget(m_instructions);
    fields->addWidget(m_save);
    column->addWidget(m_projectSection);

    QBoxLayout* files = nullptr;
    column->addWidget(FormLook::section(QString(), files));
    connect(link(QStringLiteral("project-files"), QStringLiteral("Project files"), files),
            &QPushButton::clicked, this, [this] {
                // The handlers in the request are optional. Without one the link still shows, but
                // a click does nothing.
                if (m_request.openFiles)
                    m_request.openFiles(m_editor->project(), m_stack);
            });

    QBoxLayout* work = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Collaboration"), work));
    connect(link(QStringLiteral("project-groups"), QStringLiteral("Group chats"), work),
            &QPushButton::clicked, this, [this] {
                // This page is given the stack as well, because it opens conversations on top of
                // itself.
                auto* page = new GroupsViewWidget(m_request, m_editor->project(), m_stack);
                m_stack.push(page, m_editor->project().text(QStringLiteral("name")));
            });
    connect(link(QStringLiteral("project-board"), QStringLiteral("Project board"), work),
            &QPushButton::clicked, this,
            [this, id] { openPage(ServerPage(ServerPage::Kind::Board, id)); });
    connect(link(QStringLiteral("project-coordinator"), QStringLiteral("Coordinator and workers"),
                 work),
            &QPushButton::clicked, this, [this] {
                m_stack.push(new CoordinatorViewWidget(m_request, m_editor->project()),
                             QStringLiteral("Coordinator"));
            });
    // Kept in a member, unlike the other links, because redraw shows it to administrators only.
    m_continuous =
        link(QStringLiteral("project-continuous"), QStringLiteral("Continuous work"), work);
    connect(m_continuous, &QPushButton::clicked, this,
            [this, id] { openPage(ServerPage(ServerPage::Kind::Continuous, id)); });
    connect(
        link(QStringLiteral("project-overview"), QStringLiteral("Conversations and storage"), work),
        &QPushButton::clicked, this, [this] {
            m_stack.push(new ProjectOverviewWidget(m_request, m_editor->project()),
                         QStringLiteral("Overview"));
        });
    connect(link(QStringLiteral("project-memories"), QStringLiteral("Memories"), work),
            &QPushButton::clicked, this, [this] {
                if (m_request.openMemories)
                    m_request.openMemories(m_editor->project(), m_stack);
            });
    connect(link(QStringLiteral("project-web"), QStringLiteral("Open on web"), work),
            &QPushButton::clicked, this, [this, id] {
                if (m_request.openWeb)
                    m_request.openWeb(ServerPage(ServerPage::Kind::Project, id), this);
            });

    QBoxLayout* people = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Members"), people));
    // The member rows get a widget and layout of their own inside the section. redraw clears that
    // layout, and the invite row below must not be cleared with it.
    auto* memberRows = new QWidget;
    m_members = new QVBoxLayout(memberRows);
    m_members->setContentsMargins(0, 0, 0, 0);
    people->addWidget(memberRows);
    auto* inviteRow = new QHBoxLayout(m_invite);
    inviteRow->setContentsMargins(0, 0, 0, 0);
    m_email->setObjectName(QStringLiteral("project-email"));
    m_email->setPlaceholderText(QStringLiteral("Account email"));
    inviteRow->addWidget(m_email, 1);
    inviteRow->addWidget(m_inviteButton);
    people->addWidget(m_invite);

    // Sets m_skills, which redraw clears, so the section has to exist before the first redraw.
    m_skillsSection = FormLook::section(QStringLiteral("Project skills"), m_skills);
    column->addWidget(m_skillsSection);

    connect(m_name, &QLineEdit::textEdited, m_editor, &ProjectEditor::setName);
    // textChanged also fires when redraw sets the text; the editor's setter ignores text equal to
    // what it holds.
    connect(m_instructions, &QPlainTextEdit::textChanged, m_editor,
            [this] { m_editor->setInstructions(m_instructions->toPlainText()); });
    connect(m_email, &QLineEdit::textEdited, m_editor, &ProjectEditor::setEmail);
    // The plain pointer is enough here: the editor is also the context of the connection, which
    // ends with it.
    connect(m_save, &QPushButton::clicked, m_editor, [editor = m_editor] {
        runDetached(editor->save(), QStringLiteral("saving a project"));
    });
    connect(m_inviteButton, &QPushButton::clicked, this, [this] {
        // The question is worded at the click, while the invitation starts only on confirmation.
        // The guarded pointer makes a confirmation without an editor do nothing.
        ask(m_editor->inviteQuestion(), [editor = QPointer<ProjectEditor>(m_editor)] {
            if (editor)
                runDetached(editor->invite(), QStringLiteral("inviting a project member"));
        });
    });
    connect(m_editor, &ProjectEditor::changed, this, &ProjectEditorWidget::redraw);
    // m_close is called without a test, so the caller must pass a real function.
    connect(m_editor, &ProjectEditor::finished, this, [this] { m_close(); });
    // "Continuous work" follows the administrator right as the server states it now.
    if (m_request.refreshAccount)
        refreshesAccount(this, m_request.refreshAccount);
    // Ownership and the administrator right are worked out from the account on each redraw, so
    // redrawing is all that a change of account needs.
    if (m_request.watchAccount)
        m_request.watchAccount(this, [this] { redraw(); });
    // Puts the controls in order while the editor is still empty; its fields are filled when the
    // page is shown.
    redraw();
}

void ProjectEditorWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the page coming back to the top of its stack refills the form: a window restored
    // by the desktop (a spontaneous showing) leaves the person's typing alone.
    if (!event->spontaneous())
        m_editor->show();
}

// Adds a flat, left-aligned button to rows and returns it for the caller to connect. The order of
// the calls is the order on the page, and rows must already be set by its section.
QPushButton* ProjectEditorWidget::link(const QString& objectName, const QString& text,
                                       QBoxLayout* rows)
{
    QPushButton* button = FormLook::button(objectName, text);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 10px;"));
    rows->addWidget(button);
    return button;
}

// Does nothing when the request has no openPage handler.
void ProjectEditorWidget::openPage(const ServerPage& page)
{
    if (m_request.openPage)
        m_request.openPage(page, this);
}

// Shows the question and returns at once; confirmed runs later, on the click of "Confirm", and not
// at all if the box is dismissed. Callers must therefore capture copies and no references to rows
// or records. With the editor as context, the connection ends when the editor does.
void ProjectEditorWidget::ask(const QString& question, std::function<void()> confirmed)
{
    const Confirmation asked =
        confirmation(QStringLiteral("project-confirm"), question, QString(),
                     QStringLiteral("Confirm"), QStringLiteral("project-confirm-go"), this);
    connect(asked.action, &QPushButton::clicked, m_editor, std::move(confirmed));
    asked.box->open();
}

// Runs after each change, down to single keystrokes, so it may only copy state into the controls
// and must not start a request.
void ProjectEditorWidget::redraw()
{
    const bool owner = m_editor->owner();
    m_form->setEnabled(!m_editor->busy());
    // Other members still see the name and instructions but cannot edit them, and have no save
    // button.
    m_projectSection->setEnabled(owner);
    m_save->setVisible(owner);
    showText(*m_name, m_editor->name());
    showText(*m_instructions, m_editor->instructions());
    m_continuous->setVisible(m_editor->administrator());

    // Rows are dropped and made again from the current list, so members who have left disappear
    // and each menu fits the present rights.
    FormLook::clear(m_members);
    for (const Record& member : m_editor->members())
        m_members->addWidget(memberRow(member));
    m_invite->setVisible(owner);
    showText(*m_email, m_editor->email());
    // Once an invitation is sent the editor empties the address, which turns the button off again.
    m_inviteButton->setEnabled(!m_editor->email().isEmpty());

    FormLook::clear(m_skills);
    // A project without skills, or one whose skills have not loaded yet, shows no empty section.
    m_skillsSection->setVisible(!m_editor->skills().isEmpty());
    for (const Record& skill : m_editor->skills()) {
        QCheckBox* toggle = FormLook::checkBox(QStringLiteral("project-skill-") + skill.id(),
                                               skill.text(QStringLiteral("name")));
        // Set before toggled is connected. The other way round, drawing an enabled skill would
        // send a change on each redraw.
        toggle->setChecked(skill.flag(QStringLiteral("enabled")));
        toggle->setEnabled(owner);
        // The skill is captured by value because the editor's list is replaced by the next load.
        // The box is drawn from that list, so a redraw before then shows the last loaded state
        // again.
        connect(toggle, &QCheckBox::toggled, m_editor, [editor = m_editor, skill](bool on) {
            runDetached(editor->setSkill(skill, on), QStringLiteral("switching a project skill"));
        });
        m_skills->addWidget(toggle);
    }
}

// Makes one row: name over detail, and a menu button at the right when the editor offers actions.
// The menu's entries only ask; the change is sent from the confirmation.
QWidget* ProjectEditorWidget::memberRow(const Record& member)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("member-") + member.id());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* lines = new QVBoxLayout;
    lines->addWidget(FormLook::plain(ProjectEditor::memberName(member)));
    lines->addWidget(FormLook::caption(ProjectEditor::memberDetail(member)));
    line->addLayout(lines, 1);

    const ProjectEditor::MemberActions offered = m_editor->actions(member);
    // Without actions the row ends here, with its two lines of text and no button.
    if (!offered.menu)
        return row;
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("member-actions-") + member.id());
    button->setIcon(symbol(QStringLiteral("ellipsis.circle")));
    button->setToolTip(QStringLiteral("Member actions"));
    button->setAccessibleName(QStringLiteral("Member actions"));
    // A plain click opens the menu, as the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // setMenu does not take ownership, so the button is made the parent and the menu goes when the
    // row is cleared.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("member-menu"));
    // The handlers below outlast this call and nest a second one for the confirmation, so they
    // carry a guarded pointer and their own copy of the member.
    const QPointer<ProjectEditor> editor(m_editor);
    if (offered.transfer)
        connect(menu->addAction(QStringLiteral("Transfer ownership")), &QAction::triggered, this,
                [this, editor, member] {
                    ask(m_editor->transferQuestion(member), [editor, member] {
                        if (editor)
                            runDetached(editor->transfer(member),
                                        QStringLiteral("handing a project over"));
                    });
                });
    // One entry serves both "Remove access" and "Leave project"; the editor tells them apart by
    // comparing the member's id with the account's.
    connect(menu->addAction(offered.remove), &QAction::triggered, this, [this, editor, member] {
        ask(m_editor->removeQuestion(member), [editor, member] {
            if (editor)
                runDetached(editor->remove(member), QStringLiteral("removing a project member"));
        });
    });
    button->setMenu(menu);
    line->addWidget(button);
    return row;
}
