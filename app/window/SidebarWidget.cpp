/*
 * Lays out the sidebar and keeps it a picture of the view's state. Clicks and typing are handed to
 * the ClientView or to the chat list it holds; change signals come back through scheduleRedraw,
 * which gathers them into one queued redraw. That redraw reads the state afresh, rebuilds the
 * project rows when their data differs and refills the chat rows in place. Choosing a chat runs
 * from the list's selection to OpenChat::select, while the redraw sets that selection with the
 * list's signals blocked, so drawing opens no chat.
 */
#include "app/window/SidebarWidget.h"

#include "app/kit/ButtonAccessible.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/window/ChatListWidget.h"
#include "app/window/ChatRow.h"
#include "app/window/ChatRowWidget.h"
#include "app/window/ClientView.h"
#include "app/window/RightPressGuard.h"
#include "app/window/RowMenu.h"
#include "app/window/SidebarEntry.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These words are both what the picker shows and the values handed to ChatList::setFilter, so
// rewording one here changes the filter that is asked for. The redraw looks the current filter up
// in this list.
const QStringList& filters()
{
    static const QStringList names{QStringLiteral("All"),       QStringLiteral("Running"),
                                   QStringLiteral("Needs you"), QStringLiteral("Unread"),
                                   QStringLiteral("Failed"),    QStringLiteral("Voda"),
                                   QStringLiteral("Archived")};
    return names;
}

QLabel* iconLabel(const QString& symbolName, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    showSymbol(*label, symbolName, size);
    return label;
}

} // namespace

SidebarWidget::SidebarWidget(ClientView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 4, 8);
    layout->setSpacing(4);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search-chats"));
    m_search->setPlaceholderText(QStringLiteral("Search chats"));
    // A placeholder is gone once the person types: the field keeps its name for a listener.
    m_search->setAccessibleName(QStringLiteral("Search chats"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    // Shortcuts, projects and chats scroll together, so a small window still shows many chats.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sidebar-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content takes the width of the area, so with the horizontal bar off the entries have to
    // fit themselves to it.
    m_scroll->setWidgetResizable(true);
    // Its entries and the chat list take the focus, not the area.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(m_scroll);
    auto* entries = new QVBoxLayout(content);
    entries->setContentsMargins(0, 0, 4, 0);
    entries->setSpacing(4);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    auto* all = new SidebarEntry(QStringLiteral("All chats"),
                                 QStringLiteral("bubble.left.and.bubble.right"),
                                 QStringLiteral("show-all"), this);
    auto* team = new SidebarEntry(QStringLiteral("Team and Inbox"), QStringLiteral("person.2"),
                                  QStringLiteral("open-team"), this);
    auto* tools = new SidebarEntry(QStringLiteral("Tools"), QStringLiteral("square.grid.2x2"),
                                   QStringLiteral("open-tools"), this);
    auto* files = new SidebarEntry(QStringLiteral("My files"), QStringLiteral("folder"),
                                   QStringLiteral("open-files"), this);
    m_voda = new SidebarEntry(QStringLiteral("Voda"),
                              QStringLiteral("chevron.left.forwardslash.chevron.right"),
                              QStringLiteral("show-voda"), this);
    m_computers = new SidebarEntry(QStringLiteral("Computers"), QStringLiteral("desktopcomputer"),
                                   QStringLiteral("open-computers"), this);
    m_online = new QLabel(m_computers);
    m_online->setObjectName(QStringLiteral("computers-online"));
    m_online->setFont(Look::scaled(font(), 0.85));
    Look::makeSecondary(*m_online);
    m_computers->setTrailing(m_online);
    m_thisMac = new SidebarEntry(QStringLiteral("This Computer"), QStringLiteral("laptopcomputer"),
                                 QStringLiteral("open-this-mac"), this);
    for (QWidget* entry :
         {static_cast<QWidget*>(all), static_cast<QWidget*>(team), static_cast<QWidget*>(tools),
          static_cast<QWidget*>(files), static_cast<QWidget*>(m_voda),
          static_cast<QWidget*>(m_computers), static_cast<QWidget*>(m_thisMac)})
        entries->addWidget(entry);

    m_projectsHeader = new QToolButton(this);
    m_projectsHeader->setObjectName(QStringLiteral("projects-section"));
    m_projectsHeader->setText(QStringLiteral("Projects"));
    m_projectsHeader->setCheckable(true);
    ButtonAccessible::expose(*m_projectsHeader, ButtonAccessible::Kind::disclosure);
    m_projectsHeader->setAutoRaise(true);
    m_projectsHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    entries->addSpacing(6);
    entries->addWidget(m_projectsHeader);
    m_projectsBody = new QWidget(this);
    auto* body = new QVBoxLayout(m_projectsBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    // The project rows have a layout of their own, so redrawProjects can empty it without touching
    // "New project" and "Manage projects" below.
    m_projectRows = new QVBoxLayout;
    m_projectRows->setSpacing(2);
    body->addLayout(m_projectRows);
    auto* newProject =
        new SidebarEntry(QStringLiteral("New project"), QStringLiteral("folder.badge.plus"),
                         QStringLiteral("new-project"), m_projectsBody);
    auto* manage = new SidebarEntry(QStringLiteral("Manage projects"), QStringLiteral("person.2"),
                                    QStringLiteral("open-projects"), m_projectsBody);
    body->addWidget(newProject);
    body->addWidget(manage);
    entries->addWidget(m_projectsBody);

    auto* header = new QHBoxLayout;
    // A project's long name is cut, not widening the sidebar.
    m_scope = new ClampedLabel(1, false, this);
    m_scope->setObjectName(QStringLiteral("conversation-scope"));
    m_scope->setFont(Look::scaled(font(), 1.0, QFont::DemiBold));
    m_connection = new QLabel(this);
    m_connection->setObjectName(QStringLiteral("connection-word"));
    Look::makeSecondary(*m_connection);
    header->addWidget(m_scope, 1);
    header->addWidget(m_connection);
    entries->addSpacing(6);
    entries->addLayout(header);

    auto* show = new QHBoxLayout;
    auto* showLabel = new QLabel(QStringLiteral("Show"), this);
    show->addWidget(showLabel);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("chat-filter"));
    m_filter->addItems(filters());
    // A listener hears the picker by its label, then its value.
    showLabel->setBuddy(m_filter);
    show->addWidget(m_filter, 1);
    entries->addLayout(show);

    m_loading = new QProgressBar(this);
    m_loading->setObjectName(QStringLiteral("chats-loading"));
    // An equal minimum and maximum make the bar a busy indicator without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(6);
    entries->addWidget(m_loading);
    m_empty = FormLook::secondary(QStringLiteral("No matching conversations"));
    m_empty->setObjectName(QStringLiteral("no-chats"));
    entries->addWidget(m_empty);

    m_rows = new ChatListWidget(this);
    m_rows->setObjectName(QStringLiteral("chat-list"));
    m_rows->setAccessibleName(QStringLiteral("Conversations"));
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view gets its mouse events on the viewport, so the guard watches that; the focus
    // events wanted by the next line arrive at the list itself.
    m_rows->viewport()->installEventFilter(new RightPressGuard(m_rows));
    m_rows->installEventFilter(this);
    entries->addWidget(m_rows);
    entries->addStretch(1);

    // textEdited comes only from the person's typing, so the setText in redraw does not return
    // here as a new query.
    connect(m_search, &QLineEdit::textEdited, this, &SidebarWidget::readQuery);
    connect(all, &QPushButton::clicked, &view, &ClientView::showAll);
    connect(team, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("team"))); });
    connect(tools, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("tools"))); });
    connect(files, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("library"))); });
    connect(m_voda, &QPushButton::clicked, &view, &ClientView::showVoda);
    connect(m_computers, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("computers"))); });
    connect(m_thisMac, &QPushButton::clicked, &view, &ClientView::openThisMac);
    // The header is checkable, so clicked carries its new checked state as the argument.
    connect(m_projectsHeader, &QToolButton::clicked, &view, &ClientView::setProjectsOpen);
    connect(newProject, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("project"))); });
    connect(manage, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("projects"))); });
    // activated is sent only for the person's choice; the setCurrentIndex in redraw does not set
    // the filter again.
    connect(m_filter, &QComboBox::activated, &view,
            [this](int index) { m_view.chatList().setFilter(m_filter->itemText(index)); });
    connect(m_rows, &QListWidget::itemSelectionChanged, this, &SidebarWidget::chooseRow);
    // Return opens the row under the cursor, as Space and a click do.
    connect(m_rows, &QListWidget::activated, this, [this](const QModelIndex& index) {
        // Selecting the row raises itemSelectionChanged, so the keyboard opens a chat through
        // chooseRow as well.
        m_rows->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    });
    connect(m_rows, &QListWidget::currentItemChanged, this, &SidebarWidget::showCurrentRow);
    connect(m_rows, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_rows->itemAt(at);
        if (!item)
            return;
        // The item holds only the id, so the record is looked up now; a chat that has left the
        // list opens no menu.
        const QString id = item->data(Qt::UserRole).toString();
        for (const Record& chat : m_view.chatList().chats())
            if (chat.id() == id) {
                QMenu* menu = rowMenu(chat, this);
                // popup returns at once, so the menu has to delete itself when it closes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(m_rows->viewport()->mapToGlobal(at));
                return;
            }
    });

    connect(&view, &ClientView::accountChanged, this, &SidebarWidget::scheduleRedraw);
    connect(&view.chatList(), &ChatList::changed, this, [this](ChatList::Changes changes) {
        // Only changes to something the sidebar draws ask for a redraw. A newly drawn piece of
        // state needs its flag added here, or the sidebar shows it late.
        if (changes & (ChatList::Chats | ChatList::Projects | ChatList::Devices |
                       ChatList::Folders | ChatList::Hits | ChatList::Filter | ChatList::Query |
                       ChatList::Loading | ChatList::VodaEnabled))
            scheduleRedraw();
    });
    connect(&view.openChat(), &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        if (changes & (OpenChat::Connected | OpenChat::Selected | OpenChat::NetworkPath))
            scheduleRedraw();
    });
    connect(&view.drafts(), &Drafts::changed, this, [this](Drafts::Changes changes) {
        if (changes & Drafts::Entries)
            scheduleRedraw();
    });
    for (auto signal : {&ClientView::projectChanged, &ClientView::deviceFilterChanged,
                        &ClientView::projectsOpenChanged})
        connect(&view, signal, this, &SidebarWidget::scheduleRedraw);
    // The first drawing is done directly, not queued, so the widgets are filled in by the time the
    // constructor returns.
    redraw();
}

void SidebarWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restored at the first showing only, so hiding and showing the window again does not undo
    // what the person has opened or closed since.
    if (!m_shown) {
        m_shown = true;
        m_view.restoreProjectsOpen();
    }
}

void SidebarWidget::scheduleRedraw()
{
    // Bursts of changes draw once, and never under the feet of the control that caused them.
    if (m_redrawPending)
        return;
    // The flag stays set until redraw runs: three signals in one turn of the event loop queue a
    // single call.
    m_redrawPending = true;
    QMetaObject::invokeMethod(this, &SidebarWidget::redraw, Qt::QueuedConnection);
}

void SidebarWidget::readQuery()
{
    m_view.chatList().setQuery(m_search->text());
}

void SidebarWidget::redraw()
{
    // Cleared before anything is drawn, so a change signalled during the drawing queues another
    // redraw and is not lost.
    m_redrawPending = false;
    const ChatList& chatList = m_view.chatList();
    // setText moves the text cursor to the end, so it is called only for a query that differs;
    // otherwise a person typing in the middle of the field would lose their place.
    if (m_search->text() != chatList.query())
        m_search->setText(chatList.query());
    const bool voda = chatList.vodaEnabled();
    m_voda->setVisible(voda);
    m_computers->setVisible(voda);
    m_thisMac->setVisible(voda);
    m_online->setText(QStringLiteral("%1 online").arg(m_view.onlineComputers()));

    m_projectsHeader->setChecked(m_view.projectsOpen());
    m_projectsHeader->setArrowType(m_view.projectsOpen() ? Qt::DownArrow : Qt::RightArrow);
    m_projectsBody->setVisible(m_view.projectsOpen());
    // Rows drawn from the same projects stay, so a keystroke in a draft leaves them be.
    std::pair shown{m_view.chatList().projects(), m_view.project()};
    // The chosen project is part of the comparison because its row is drawn with a filled folder
    // and a check mark.
    if (shown != m_shownProjects) {
        m_shownProjects = std::move(shown);
        redrawProjects();
    }

    m_scope->setText(m_view.scope());
    m_connection->setText(
        m_view.openChat().link().label(m_view.openChat().connected()).value_or(QString()));
    // A filter missing from the list gives -1, which leaves the picker with no choice shown.
    m_filter->setCurrentIndex(int(filters().indexOf(chatList.filter())));
    redrawRows();
}

void SidebarWidget::redrawProjects()
{
    // A row may be the sender of the click that led here: it goes once the click is over. The
    // row that has the focus (Space chose it) hands it to its replacement.
    QList<QWidget*> old;
    // Deleting a layout item does not delete its widget. The old rows remain children of the body
    // and are kept in the list for the end of this method.
    while (QLayoutItem* item = m_projectRows->takeAt(0)) {
        old.append(item->widget());
        delete item;
    }
    // The window's own focus widget is asked, which is remembered even while another window is
    // active.
    QWidget* focused = window()->focusWidget();
    // The name is the link between an old row and its replacement, as both are built from the
    // project's id. It stays empty when the focus was elsewhere, and no row has an empty name.
    const QString focusedName = old.contains(focused) ? focused->objectName() : QString();

    const QList<Record>& projects = m_view.chatList().projects();
    if (projects.isEmpty()) {
        QLabel* none = FormLook::secondary(QStringLiteral("No projects yet"));
        none->setObjectName(QStringLiteral("no-projects"));
        m_projectRows->addWidget(none);
    }
    QWidget* before = m_projectsHeader;
    for (const Record& project : projects) {
        const bool chosen = m_view.project() == project.id();
        auto* row =
            new SidebarEntry(project.text(QStringLiteral("name")),
                             chosen ? QStringLiteral("folder.fill") : QStringLiteral("folder"),
                             QStringLiteral("filter-project-") + project.id(), m_projectsBody);
        if (chosen) {
            QLabel* check = iconLabel(QStringLiteral("checkmark"), 14, row);
            check->setObjectName(QStringLiteral("project-chosen"));
            row->setTrailing(check);
        }
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler keeps the id by value, since the record it comes from belongs to a list that
        // may be replaced before the click.
        const QString id = project.id();
        connect(row, &QPushButton::clicked, &m_view, [this, id] { m_view.chooseProject(id); });
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, project, row](const QPoint& at) {
                    // The menu's parent is the sidebar, not the row: a redraw may delete the row
                    // while the menu is still open, and would take the menu with it.
                    QMenu* menu = projectMenu(project, this);
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(row->mapToGlobal(at));
                });
        m_projectRows->addWidget(row);
        // Tab visits the rows in their order, under the section's header.
        QWidget::setTabOrder(before, row);
        before = row;
        if (row->objectName() == focusedName) {
            // A row added to a shown layout is shown a moment later; the focus needs it now.
            row->show();
            row->setFocus(Qt::OtherFocusReason);
        }
    }
    // deleteLater waits for the event loop, so the old rows are hidden at once; otherwise they
    // would show together with the new ones until then.
    for (QWidget* widget : old) {
        widget->hide();
        widget->deleteLater();
    }
}

void SidebarWidget::redrawRows()
{
    const QList<Record> rows = m_view.rows();
    const bool loading = m_view.chatList().loading();
    m_loading->setVisible(loading);
    // An empty list still being loaded shows only the progress bar, not the sentence that nothing
    // matches.
    m_empty->setVisible(!loading && rows.isEmpty());

    // Rows are shown again in place: a keystroke in a draft or a chat opened leaves every row
    // widget and the cursor where they are. Away from the list, the cursor waits on the open
    // chat, where Tab brings a person back.
    const QSignalBlocker quiet(m_rows);
    const QListWidgetItem* current = m_rows->currentItem();
    const QString open = m_view.openChat().selected().value_or(QString());
    // The cursor stays on its own row while the list has the focus or no chat is open. The id is
    // read before rows are removed below, as that may delete the current item.
    const QString currentId = current && (m_rows->hasFocus() || open.isEmpty())
                                  ? current->data(Qt::UserRole).toString()
                                  : open;
    // Surplus rows go from the end: with 5 items and 3 chats, items 4 and 3 are removed. takeItem
    // passes the ownership to the caller, hence the delete.
    while (m_rows->count() > rows.size())
        delete m_rows->takeItem(m_rows->count() - 1);
    for (int index = 0; index < rows.size(); ++index) {
        const Record& chat = rows.at(index);
        QListWidgetItem* item = m_rows->item(index);
        // Past the last item item() returns null. The new item appends itself to the list, so it
        // lands at this index.
        if (!item) {
            item = new QListWidgetItem(m_rows);
            m_rows->setItemWidget(item, new ChatRowWidget(m_rows->viewport()));
        }
        // The cast holds because the items are made in this loop, each with a ChatRowWidget; an
        // item added elsewhere would have to keep to that.
        auto* widget = static_cast<ChatRowWidget*>(m_rows->itemWidget(item));
        const ChatRow row = ChatRow::of(m_view.chatList(), m_view.drafts(), chat);
        widget->setObjectName(QStringLiteral("open-chat-") + chat.id());
        widget->setRow(row);
        // The id is rewritten on each pass, because a reused item may now stand for another chat.
        // The menu, chooseRow and the cursor above read it from here.
        item->setData(Qt::UserRole, chat.id());
        item->setData(Qt::AccessibleTextRole, row.spoken());
        // With the signals blocked this does not reach chooseRow, which would otherwise open the
        // chat again from within the drawing.
        item->setSelected(chat.id() == open);
        // NoUpdate moves the cursor without touching the selection, so the cursor and the open
        // chat can be on different rows.
        if (chat.id() == currentId)
            m_rows->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
    m_rows->fitRows();
    // The blocked signal would have brought the selection to the row widgets, so it is passed on
    // by hand.
    showSelection();
}

// Copies the selection from the items to the widgets lying over them, which are told separately
// whether they are selected. It runs after a choice by the person and after each refill of the
// rows.
void SidebarWidget::showSelection()
{
    for (int index = 0; index < m_rows->count(); ++index) {
        QListWidgetItem* item = m_rows->item(index);
        static_cast<ChatRowWidget*>(m_rows->itemWidget(item))->setSelected(item->isSelected());
    }
}

void SidebarWidget::showCurrentRow()
{
    // The list is as tall as its rows, so the sidebar's scroll area follows the cursor.
    const QListWidgetItem* current = m_rows->currentItem();
    if (!current)
        return;
    // The rectangle is in the viewport's coordinates, while ensureVisible expects those of the
    // scrolled content, so the centre is mapped across.
    const QRect row = m_rows->visualItemRect(current);
    const QPoint centre = m_rows->viewport()->mapTo(m_scroll->widget(), row.center());
    // The margin reaches from the centre past the row's edge: for a row 40 high it is 28, which
    // shows the whole row and 8 pixels beyond it.
    m_scroll->ensureVisible(0, centre.y(), 0, row.height() / 2 + 8);
}

bool SidebarWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area brings the list into view as it takes the focus; the row under the cursor
    // is shown after that.
    if (watched == m_rows && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(this, &SidebarWidget::showCurrentRow, Qt::QueuedConnection);
    // The event is only observed, so the list goes on to handle its focus as usual.
    return QWidget::eventFilter(watched, event);
}

void SidebarWidget::chooseRow()
{
    showSelection();
    const QList<QListWidgetItem*> chosen = m_rows->selectedItems();
    // A cleared selection leaves the open chat as it is.
    if (chosen.isEmpty())
        return;
    m_view.openChat().select(chosen.first()->data(Qt::UserRole).toString());
}

// The caller decides how long the menu lives and where it opens. Each action carries its own copy
// of the chat, so it still works if the list is refilled while the menu is up. A managed chat gets
// a menu without entries.
QMenu* SidebarWidget::rowMenu(const Record& chat, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("chat-menu"));
    for (const RowMenu::Entry& entry : RowMenu::of(m_view.chatList(), chat)) {
        QAction* action = menu->addAction(entry.title);
        const RowMenu::Action kind = entry.action;
        connect(action, &QAction::triggered, &m_view,
                [this, kind, chat] { m_view.perform(kind, chat); });
    }
    return menu;
}

// As in rowMenu, the actions keep a copy of the record, here because the project rows may be
// rebuilt while the menu is open. Both actions only set a sheet on the view.
QMenu* SidebarWidget::projectMenu(const Record& project, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("project-menu"));
    connect(menu->addAction(QStringLiteral("New chat here")), &QAction::triggered, &m_view,
            [this, project] { m_view.setSheet(Sheet::newChat(project.id())); });
    connect(menu->addAction(QStringLiteral("Project settings")), &QAction::triggered, &m_view,
            [this, project] { m_view.setSheet(Sheet::manageProject(project)); });
    return menu;
}
