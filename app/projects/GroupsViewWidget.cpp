/*
 * Builds the group chat page once and then repaints it from a GroupsView, which holds the state.
 * Edits go from the controls to the view's setters, and redraw writes that state back into the
 * same controls whenever the view reports a change. A creation passes through a confirmation
 * before it starts. A clicked row and a room the view reports as opened both end in open, which
 * hands the room to the request together with the shared stack.
 */
#include "app/projects/GroupsViewWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/ShowText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The request is copied into m_request before the argument is moved into the view. This holds
// because m_request is declared before m_view, and members are initialised in order of
// declaration.
GroupsViewWidget::GroupsViewWidget(ProjectsRequest request, Record project, NavigationStack& stack,
                                   QWidget* parent)
    : QWidget(parent), m_request(request),
      m_view(new GroupsView(std::move(request), std::move(project), this)), m_stack(stack),
      m_form(new QWidget), m_archived(new QCheckBox(QStringLiteral("Show archived"))),
      m_title(new QLineEdit), m_topic(new MultiLineField),
      m_create(FormLook::button(QStringLiteral("new-group-create"),
                                QStringLiteral("Create group chat"), QStringLiteral("plus")))
{
    setObjectName(QStringLiteral("group-chats"));
    QBoxLayout* column = nullptr;
    // column is null until this call sets it, so nothing can be added to the page before it.
    fillWith(this, formPage(m_view->activity(), m_form, column, FormHeight::fitted));
    m_archived->setObjectName(QStringLiteral("groups-archived"));
    column->addWidget(m_archived);
    // Sets m_rooms, which redraw clears and refills, so it has to come before the redraw at the
    // end.
    column->addWidget(FormLook::section(QStringLiteral("Group chats"), m_rooms));

    QBoxLayout* fields = nullptr;
    m_creation = FormLook::section(QStringLiteral("New group chat"), fields);
    m_creation->setObjectName(QStringLiteral("group-new"));
    m_title->setObjectName(QStringLiteral("new-group-title"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_topic->setObjectName(QStringLiteral("new-group-topic"));
    m_topic->setPlaceholderText(QStringLiteral("Topic"));
    m_topic->setTabChangesFocus(true);
    m_topic->setMaximumHeight(90);
    fields->addWidget(m_title);
    fields->addWidget(m_topic);
    fields->addWidget(m_create);
    column->addWidget(m_creation);

    connect(m_archived, &QCheckBox::toggled, m_view, &GroupsView::setArchived);
    // textEdited fires for typing only, so a title written by redraw does not come back as an
    // edit.
    connect(m_title, &QLineEdit::textEdited, m_view, &GroupsView::setTitle);
    // textChanged carries no text, so it is read from the field. Unlike textEdited it also fires
    // for text set by code.
    connect(m_topic, &QPlainTextEdit::textChanged, m_view,
            [this] { m_view->setTopic(m_topic->toPlainText()); });
    connect(m_create, &QPushButton::clicked, this, &GroupsViewWidget::ask);
    connect(m_view, &GroupsView::changed, this, &GroupsViewWidget::redraw);
    connect(m_view, &GroupsView::opened, this, &GroupsViewWidget::open);
    // Uses the platform's own refresh key. The shortcut is a child of the page and goes with it.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_view, &GroupsView::reload);
    // Draws the view's starting state; the first load waits until the page is shown.
    redraw();
}

void GroupsViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fresh each time the page comes to the top of its stack, not when the desktop shows the
    // window again.
    if (!event->spontaneous())
        m_view->reload();
}

void GroupsViewWidget::redraw()
{
    m_form->setEnabled(!m_view->busy());
    // setChecked emits toggled when the state changes, which would call setArchived from inside a
    // redraw. The blocker holds until the function returns.
    const QSignalBlocker blockArchived(m_archived);
    m_archived->setChecked(m_view->archived());

    // The rows are rebuilt from nothing on each redraw, so no pointer to a row may be kept beyond
    // one.
    FormLook::clear(m_rooms);
    if (m_view->showsEmpty())
        m_rooms->addWidget(FormLook::secondary(QStringLiteral("No group chats here.")));
    for (const Record& room : m_view->rooms())
        m_rooms->addWidget(roomRow(room));

    m_creation->setVisible(m_view->showsCreation());
    showText(*m_title, m_view->title());
    showText(*m_topic, m_view->topic());
    m_create->setEnabled(m_view->canCreate());
}

// Makes one clickable row: title and unread badge on the first line, the topic below when there is
// one. rowButton sets rows to the layout inside the button, and the caller puts the returned
// button on the page.
QWidget* GroupsViewWidget::roomRow(const Record& room)
{
    QBoxLayout* rows = nullptr;
    QPushButton* button =
        RowLook::rowButton(QStringLiteral("group-") + room.text(QStringLiteral("id")), rows);
    auto* line = new QHBoxLayout;
    line->addWidget(FormLook::plain(room.text(QStringLiteral("title"))));
    // An unread count of 3 gives a "3 unread" badge; 0 gives an empty text and so no badge.
    if (const QString unread = GroupsView::unreadText(room); !unread.isEmpty()) {
        QLabel* badge = FormLook::caption(unread);
        badge->setObjectName(QStringLiteral("group-unread-badge"));
        QFont bold = badge->font();
        bold.setBold(true);
        badge->setFont(bold);
        line->addWidget(badge);
    }
    line->addStretch(1);
    rows->addLayout(line);
    if (const QString topic = room.text(QStringLiteral("topic")); !topic.isEmpty())
        rows->addWidget(FormLook::caption(topic));
    // Copied for the click handler, because room is only a reference into the view's list and may
    // be gone by the time of the click.
    const QString id = room.text(QStringLiteral("id"));
    connect(button, &QPushButton::clicked, this, [this, id] { open(id); });
    return button;
}

// Asks before creating. open() returns at once, so the creation starts later, from the click on
// the box's own button, and not at all if the box is dismissed.
void GroupsViewWidget::ask()
{
    // Tested again here so that no question is put for a creation the view would not allow at this
    // moment.
    if (!m_view->canCreate())
        return;
    const Confirmation asked =
        confirmation(QStringLiteral("new-group-confirm"), m_view->question(), QString(),
                     QStringLiteral("Create"), QStringLiteral("new-group-go"), this);
    connect(asked.action, &QPushButton::clicked, m_view, &GroupsView::startCreate);
    asked.box->open();
}

// Does nothing when the request has no openRoom handler. The conversation goes onto the stack this
// page is on.
void GroupsViewWidget::open(const QString& room)
{
    if (m_request.openRoom)
        m_request.openRoom(m_view->project().text(QStringLiteral("id")), room, m_stack);
}
