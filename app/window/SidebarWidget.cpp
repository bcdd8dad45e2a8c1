#include "app/window/SidebarWidget.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/window/ChatRow.h"
#include "app/window/ClientView.h"
#include "app/window/RightPressGuard.h"
#include "app/window/RowMenu.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QStringList& filters()
{
    static const QStringList names{QStringLiteral("All"),       QStringLiteral("Running"),
                                   QStringLiteral("Needs you"), QStringLiteral("Unread"),
                                   QStringLiteral("Failed"),    QStringLiteral("Voda"),
                                   QStringLiteral("Archived")};
    return names;
}

QPushButton* shortcut(const QString& text, const QString& symbolName, const QString& name,
                      QWidget* parent)
{
    auto* button = new QPushButton(symbol(symbolName), text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
    return button;
}

QLabel* iconLabel(const QString& symbolName, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbol(symbolName).pixmap(size, size));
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
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    // Shortcuts, projects and chats scroll together, so a small window still shows many chats.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebar-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* entries = new QVBoxLayout(content);
    entries->setContentsMargins(0, 0, 4, 0);
    entries->setSpacing(4);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* all =
        shortcut(QStringLiteral("All chats"), QStringLiteral("bubble.left.and.bubble.right"),
                 QStringLiteral("show-all"), this);
    auto* team = shortcut(QStringLiteral("Team and Inbox"), QStringLiteral("person.2"),
                          QStringLiteral("open-team"), this);
    auto* tools = shortcut(QStringLiteral("Tools"), QStringLiteral("square.grid.2x2"),
                           QStringLiteral("open-tools"), this);
    auto* files = shortcut(QStringLiteral("My files"), QStringLiteral("folder"),
                           QStringLiteral("open-files"), this);
    m_voda =
        shortcut(QStringLiteral("Voda"), QStringLiteral("chevron.left.forwardslash.chevron.right"),
                 QStringLiteral("show-voda"), this);
    m_computers = shortcut(QStringLiteral("Computers"), QStringLiteral("desktopcomputer"),
                           QStringLiteral("open-computers"), this);
    auto* computersRow = new QHBoxLayout(m_computers);
    computersRow->setContentsMargins(6, 0, 8, 0);
    computersRow->addStretch(1);
    m_online = new QLabel(m_computers);
    m_online->setObjectName(QStringLiteral("computers-online"));
    m_online->setFont(Look::scaled(font(), 0.85));
    Look::makeSecondary(*m_online);
    computersRow->addWidget(m_online);
    m_thisMac = shortcut(QStringLiteral("This Computer"), QStringLiteral("laptopcomputer"),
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
    m_projectsHeader->setAutoRaise(true);
    m_projectsHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    entries->addSpacing(6);
    entries->addWidget(m_projectsHeader);
    m_projectsBody = new QWidget(this);
    auto* body = new QVBoxLayout(m_projectsBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    m_projectRows = new QVBoxLayout;
    m_projectRows->setSpacing(2);
    body->addLayout(m_projectRows);
    auto* newProject = shortcut(QStringLiteral("New project"), QStringLiteral("folder.badge.plus"),
                                QStringLiteral("new-project"), m_projectsBody);
    auto* manage = shortcut(QStringLiteral("Manage projects"), QStringLiteral("person.2"),
                            QStringLiteral("open-projects"), m_projectsBody);
    body->addWidget(newProject);
    body->addWidget(manage);
    entries->addWidget(m_projectsBody);

    auto* header = new QHBoxLayout;
    m_scope = new QLabel(this);
    m_scope->setObjectName(QStringLiteral("conversation-scope"));
    m_scope->setTextFormat(Qt::PlainText);
    m_scope->setFont(Look::scaled(font(), 1.0, QFont::DemiBold));
    m_connection = new QLabel(this);
    m_connection->setObjectName(QStringLiteral("connection-word"));
    Look::makeSecondary(*m_connection);
    header->addWidget(m_scope, 1);
    header->addWidget(m_connection);
    entries->addSpacing(6);
    entries->addLayout(header);

    auto* show = new QHBoxLayout;
    show->addWidget(new QLabel(QStringLiteral("Show"), this));
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("chat-filter"));
    m_filter->addItems(filters());
    show->addWidget(m_filter, 1);
    entries->addLayout(show);

    m_loading = new QProgressBar(this);
    m_loading->setObjectName(QStringLiteral("chats-loading"));
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(6);
    entries->addWidget(m_loading);
    m_empty = new QLabel(QStringLiteral("No matching conversations"), this);
    m_empty->setObjectName(QStringLiteral("no-chats"));
    Look::makeSecondary(*m_empty);
    entries->addWidget(m_empty);

    m_rows = new QListWidget(this);
    m_rows->setObjectName(QStringLiteral("chat-list"));
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    m_rows->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rows->viewport()->installEventFilter(new RightPressGuard(m_rows));
    m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entries->addWidget(m_rows);
    entries->addStretch(1);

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
    connect(m_projectsHeader, &QToolButton::clicked, &view, &ClientView::setProjectsOpen);
    connect(newProject, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("project"))); });
    connect(manage, &QPushButton::clicked, &view,
            [&view] { view.setSheet(Sheet(QStringLiteral("projects"))); });
    connect(m_filter, &QComboBox::activated, &view,
            [this](int index) { m_view.chatList().setFilter(m_filter->itemText(index)); });
    connect(m_rows, &QListWidget::itemSelectionChanged, this, &SidebarWidget::chooseRow);
    connect(m_rows, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_rows->itemAt(at);
        if (!item)
            return;
        const QString id = item->data(Qt::UserRole).toString();
        for (const Record& chat : m_view.chatList().chats())
            if (chat.id() == id) {
                QMenu* menu = rowMenu(chat, this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(m_rows->viewport()->mapToGlobal(at));
                return;
            }
    });

    connect(&view, &ClientView::accountChanged, this, &SidebarWidget::scheduleRedraw);
    connect(&view.chatList(), &ChatList::changed, this, [this](ChatList::Changes changes) {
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
    redraw();
}

void SidebarWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
    m_redrawPending = true;
    QMetaObject::invokeMethod(this, &SidebarWidget::redraw, Qt::QueuedConnection);
}

void SidebarWidget::readQuery()
{
    m_view.chatList().setQuery(m_search->text());
}

void SidebarWidget::redraw()
{
    m_redrawPending = false;
    const ChatList& chatList = m_view.chatList();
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
    redrawProjects();

    m_scope->setText(m_view.scope());
    m_connection->setText(
        m_view.openChat().link().label(m_view.openChat().connected()).value_or(QString()));
    m_filter->setCurrentIndex(int(filters().indexOf(chatList.filter())));
    redrawRows();
}

void SidebarWidget::redrawProjects()
{
    // A row may be the sender of the click that led here: it goes once the click is over.
    while (QLayoutItem* item = m_projectRows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const QList<Record>& projects = m_view.chatList().projects();
    if (projects.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No projects yet"), m_projectsBody);
        none->setObjectName(QStringLiteral("no-projects"));
        Look::makeSecondary(*none);
        m_projectRows->addWidget(none);
    }
    for (const Record& project : projects) {
        const bool chosen = m_view.project() == project.id();
        auto* row = shortcut(project.text(QStringLiteral("name")),
                             chosen ? QStringLiteral("folder.fill") : QStringLiteral("folder"),
                             QStringLiteral("filter-project-") + project.id(), m_projectsBody);
        if (chosen) {
            auto* mark = new QHBoxLayout(row);
            mark->setContentsMargins(0, 0, 8, 0);
            mark->addStretch(1);
            QLabel* check = iconLabel(QStringLiteral("checkmark"), 14, row);
            check->setObjectName(QStringLiteral("project-chosen"));
            mark->addWidget(check);
        }
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        const QString id = project.id();
        connect(row, &QPushButton::clicked, &m_view, [this, id] { m_view.chooseProject(id); });
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, project, row](const QPoint& at) {
                    QMenu* menu = projectMenu(project, this);
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(row->mapToGlobal(at));
                });
        m_projectRows->addWidget(row);
    }
}

void SidebarWidget::redrawRows()
{
    const QList<Record> rows = m_view.rows();
    const bool loading = m_view.chatList().loading();
    m_loading->setVisible(loading);
    m_empty->setVisible(!loading && rows.isEmpty());

    const QSignalBlocker quiet(m_rows);
    m_rows->clear();
    for (const Record& chat : rows) {
        auto* item = new QListWidgetItem(m_rows);
        item->setData(Qt::UserRole, chat.id());
        QWidget* label = rowLabel(chat);
        item->setSizeHint(label->sizeHint());
        m_rows->setItemWidget(item, label);
        if (m_view.openChat().selected() == chat.id())
            item->setSelected(true);
    }
    // The list is as tall as its rows: the sidebar's own scroll area scrolls it.
    int height = 2 * m_rows->frameWidth();
    for (int row = 0; row < m_rows->count(); ++row)
        height += m_rows->sizeHintForRow(row);
    m_rows->setFixedHeight(height);
}

QWidget* SidebarWidget::rowLabel(const Record& chat)
{
    const ChatRow row = ChatRow::of(m_view.chatList(), m_view.drafts(), chat);
    auto* label = new QWidget;
    label->setObjectName(QStringLiteral("open-chat-") + chat.id());
    auto* lines = new QVBoxLayout(label);
    lines->setContentsMargins(4, 4, 4, 4);
    lines->setSpacing(4);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (row.pinned)
        first->addWidget(iconLabel(QStringLiteral("pin.fill"), 10, label));
    if (row.unread) {
        auto* dot = new QLabel(label);
        dot->setFixedSize(7, 7);
        dot->setAccessibleName(QStringLiteral("Unread"));
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 3px;").arg(Look::indigo().name()));
        first->addWidget(dot);
    }
    auto* title = new ClampedLabel(2, true, label);
    title->setText(row.title);
    title->setObjectName(QStringLiteral("chat-title"));
    title->setFont(Look::scaled(font(), 1.0, QFont::Medium));
    first->addWidget(title, 1);
    lines->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(5);
    const QFont caption = Look::scaled(font(), 0.85);
    second->addWidget(iconLabel(row.symbol, 12, label));
    if (row.draft) {
        auto* draft = new QLabel(QStringLiteral("Draft"), label);
        draft->setObjectName(QStringLiteral("chat-draft"));
        draft->setFont(caption);
        draft->setStyleSheet(QStringLiteral("color: #f08c00;"));
        second->addWidget(draft);
    }
    auto* subtitle = new QLabel(row.subtitle, label);
    subtitle->setObjectName(QStringLiteral("chat-subtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(caption);
    Look::makeSecondary(*subtitle);
    second->addWidget(subtitle);
    second->addStretch(1);
    if (!row.status.isEmpty()) {
        auto* status = new QLabel(row.status, label);
        status->setObjectName(QStringLiteral("chat-status"));
        status->setTextFormat(Qt::PlainText);
        status->setFont(caption);
        Look::makeSecondary(*status);
        second->addWidget(status);
    }
    lines->addLayout(second);
    return label;
}

void SidebarWidget::chooseRow()
{
    const QList<QListWidgetItem*> chosen = m_rows->selectedItems();
    if (chosen.isEmpty())
        return;
    m_view.openChat().select(chosen.first()->data(Qt::UserRole).toString());
}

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
