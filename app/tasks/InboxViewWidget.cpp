/*
 * Draws the inbox model as a scrolling list and turns clicks into calls on it. The view's changed
 * signal leads to redraw(), which reads the whole state anew, hands row() to the list as its row
 * builder, then settles the focus and the retry question. Buttons in a row call the view back with
 * the item they captured, while a task row pushes its page onto the navigation stack. Loading
 * hangs on the root page being shown, so the constructor starts no load itself.
 */
#include "app/tasks/InboxViewWidget.h"

#include "app/kit/ButtonAccessible.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/IconButton.h"
#include "app/kit/Look.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/Problem.h"
#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/tasks/InboxView.h"
#include "app/tasks/LinkRow.h"
#include "app/tasks/TaskPageWidget.h"
#include "app/tasks/TaskWords.h"
#include "client/documents/ServerPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QStringList& filterNames()
{
    // Each name is the button's text, the value given to setFilter() and, in lower case, the end
    // of the object name. redraw() checks the button whose text equals the view's filter, so "All"
    // has to stay equal to the filter the view starts with.
    static const QStringList names{QStringLiteral("All"), QStringLiteral("Questions"),
                                   QStringLiteral("Approvals"), QStringLiteral("Problems")};
    return names;
}

// A limit of 0 means no limit and gives a plain label; a positive one goes to a ClampedLabel. The
// font is set last, so it replaces the one either label came with.
QLabel* line(const QString& text, QFont font, int maxLines = 0)
{
    QLabel* label = nullptr;
    if (maxLines > 0) {
        label = new ClampedLabel(maxLines);
        label->setText(text);
    } else {
        label = FormLook::plain(text);
    }
    label->setFont(font);
    return label;
}

// Built once with the wording of its list, as a widget never switches between the two lists;
// redraw() just shows or hides it.
QWidget* emptyState(bool updates)
{
    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("inbox-empty"));
    auto* column = new QVBoxLayout(state);
    column->setAlignment(Qt::AlignHCenter);
    auto* icon = new QLabel;
    showSymbol(*icon, QStringLiteral("bell"), 40);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = FormLook::plain(updates ? QStringLiteral("No unread results")
                                            : QStringLiteral("Nothing needs you"));
    title->setFont(Look::scaled(title->font(), 1.2, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel* description =
        FormLook::secondary(updates ? QStringLiteral("Opening a task marks its result as seen.")
                                    : QStringLiteral("Questions and decisions waiting for you."));
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(description);
    return state;
}

} // namespace

// The request moves into the view, so rows reach it later through m_view->request(). m_root and
// m_rows are not set in the initialiser list and must be assigned in the body before redraw() runs
// at its end.
InboxViewWidget::InboxViewWidget(TasksRequest request, bool updates, QWidget* parent)
    : QWidget(parent), m_view(new InboxView(std::move(request), updates, this)),
      m_stack(new NavigationStack), m_list(new QWidget), m_problem(new Problem),
      m_picker(new QWidget), m_filters(new QButtonGroup(this)),
      m_progress(FormLook::secondary(QStringLiteral("Loading…"))), m_empty(emptyState(updates))
{
    setObjectName(QStringLiteral("inbox"));
    auto* column = new QVBoxLayout(m_list);
    m_problem->setObjectName(QStringLiteral("inbox-problem"));
    column->addWidget(m_problem);

    auto* picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    picker->addWidget(new QLabel(QStringLiteral("Show")));
    picker->addSpacing(8);
    for (const QString& name : filterNames()) {
        auto* choice = new QPushButton(name);
        choice->setObjectName(QStringLiteral("inbox-filter-") + name.toLower());
        choice->setCheckable(true);
        ButtonAccessible::expose(*choice, ButtonAccessible::Kind::choice);
        choice->setChecked(name == m_view->filter());
        // A button group is exclusive by default, so checking one choice unchecks the one before
        // it.
        m_filters->addButton(choice);
        picker->addWidget(choice);
        connect(choice, &QPushButton::clicked, m_view,
                [view = m_view, name] { view->setFilter(name); });
    }
    picker->addStretch(1);
    // The picker is built for both lists but stays hidden for updates, where filtering by group
    // has no place.
    m_picker->setVisible(!updates);
    column->addWidget(m_picker);
    m_progress->setObjectName(QStringLiteral("inbox-progress"));
    column->addWidget(m_progress);
    column->addWidget(m_empty);
    m_rows = new RowsInSight(2);
    column->addWidget(m_rows);
    column->addStretch(1);

    auto* refresh = iconButton(QStringLiteral("inbox-refresh"), QStringLiteral("arrow.clockwise"),
                               QStringLiteral("Refresh"));
    m_stack->toolbar()->layout()->addWidget(refresh);
    m_root = scrolling(m_list);
    // The filter goes on before the page is pushed, so that no Show event of the page is missed.
    // It watches the page, not this widget, because a return from a task shows just the page
    // again.
    m_root->installEventFilter(this);
    m_stack->push(m_root, m_view->title());
    fillWith(this, m_stack);

    connect(refresh, &QPushButton::clicked, m_view, &InboxView::reload);
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, m_view, &InboxView::reload);
    connect(m_view, &InboxView::changed, this, &InboxViewWidget::redraw);
    // Nothing is loaded yet, so this first pass shows "Loading…" until the view reports items or a
    // problem.
    redraw();
}

InboxViewWidget::~InboxViewWidget()
{
    // The pointer reads null once the box is gone, so only a box that still exists is scheduled
    // for deletion.
    if (m_question)
        m_question->deleteLater();
}

// The list loads each time it appears: when the screen opens and on coming back from a task.
bool InboxViewWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A spontaneous Show comes from the window system, as when a minimised window is restored, and
    // starts no load.
    if (watched == m_root && event->type() == QEvent::Show && !event->spontaneous())
        m_view->reload();
    return QWidget::eventFilter(watched, event);
}

// Everything is set from the view's present state and not from what changed, so it may run any
// number of times. The order matters around the focus: it is noted before the list is disabled and
// given back after the rows are rebuilt.
void InboxViewWidget::redraw()
{
    m_problem->setText(m_view->problem());
    // The list disabled drops the focus of the row acted on.
    if (m_view->busy() && m_list->isEnabled())
        m_acted = m_rows->focusedRow();
    // A further redraw during the same action finds the list already disabled and so keeps the row
    // first noted, instead of asking for a focus that is gone by then.
    m_list->setEnabled(!m_view->busy());
    // An empty list still counts as loaded: the optional has a value, so this line hides and the
    // empty state can take over.
    m_progress->setVisible(!m_view->items() && !m_view->problem());
    m_empty->setVisible(m_view->empty());
    for (QAbstractButton* choice : m_filters->buttons())
        choice->setChecked(choice->text() == m_view->filter());
    // The builder holds its own copy of the list, so an index keeps meaning the same item even if
    // a row is built after the view's items have changed.
    const QList<Record> shown = m_view->shown();
    m_rows->setRows(int(shown.size()), [this, shown](int index) { return row(shown[index]); });
    returnFocus(shown);
    followRetrying();
}

// Two separate returns: m_acted is a position, m_opened a key. Dismissing row 2 notes 2, and once
// the view is no longer busy row 2 is asked to take the focus, whichever item now stands there. A
// task's page may be open for long while rows move, so its item is looked up by key.
void InboxViewWidget::returnFocus(const QList<Record>& shown)
{
    // Unless the person put the focus elsewhere meanwhile.
    if (m_acted >= 0 && !m_view->busy() && !QApplication::focusWidget())
        m_rows->takeFocusBack(m_acted);
    // Forgotten even when the focus was not taken back, or a later redraw would move it to an
    // outdated position.
    if (!m_view->busy())
        m_acted = -1;
    // While the task page covers the list the key is kept, since a row out of sight can't usefully
    // take the focus.
    if (m_opened.isEmpty() || !m_root->isVisible())
        return;
    // An item that has left the list matches nothing; its key is still cleared below once the view
    // is idle.
    for (qsizetype index = 0; index < shown.size(); ++index)
        if (shown.at(index).text(QStringLiteral("key")) == m_opened)
            m_rows->focusRow(int(index));
    // Until the list has read its items again on coming back.
    if (!m_view->busy())
        m_opened.clear();
}

// Stacks the item's text lines, then wraps them by route: a link for a web or task page, a plain
// row with buttons for commands. Lines without text are left out. Handlers capture copies of the
// item, key or task id, as the list behind them may be replaced while the row stands.
QWidget* InboxViewWidget::row(const Record& item)
{
    // The layout has no parent until a branch below adds it to a link or a plain row, so a new
    // return path must do so too.
    auto* content = new QVBoxLayout;
    content->setSpacing(4);
    content->setContentsMargins(0, 0, 0, 0);
    const QFont base = font();
    content->addWidget(line(InboxView::label(item), Look::scaled(base, 1.05, QFont::DemiBold)));
    if (const QString context = m_view->context(item); !context.isEmpty()) {
        QLabel* label = line(context, Look::scaled(base, 0.85));
        Look::makeSecondary(*label);
        content->addWidget(label);
    }
    if (const std::optional<Record> task = m_view->task(item))
        content->addWidget(line(TaskWords::title(*task), Look::scaled(base, 0.95), 2));
    const Record asked = item.object(QStringLiteral("request"));
    if (const QString title = asked.text(QStringLiteral("title")); !title.isEmpty())
        content->addWidget(line(title, base, 3));
    if (item.text(QStringLiteral("kind")) == QLatin1String("command")) {
        const QString said = joined({InboxView::quoted(item), InboxView::when(item)});
        if (!said.isEmpty())
            content->addWidget(line(said, Look::scaled(base, 0.95), 2));
    }
    const QString target = item.object(QStringLiteral("reachTarget")).text(QStringLiteral("title"));
    if (!target.isEmpty())
        content->addWidget(
            line(QStringLiteral("Wants to post in ") + target, Look::scaled(base, 0.95)));
    const QString why = item.object(QStringLiteral("context")).text(QStringLiteral("why"));
    if (!why.isEmpty())
        content->addWidget(line(why, Look::scaled(base, 0.85), 3));

    // The key ends the object names of the row's controls and is what returnFocus() searches for.
    const QString key = item.text(QStringLiteral("key"));
    const QString taskId = item.text(QStringLiteral("taskId"));
    const InboxView::Route route = InboxView::route(item);
    if (route != InboxView::Route::Commands) {
        auto* link = new LinkRow;
        link->setObjectName(QStringLiteral("inbox-") + key);
        link->lines()->addLayout(content);
        if (route == InboxView::Route::WebPage) {
            connect(link, &LinkRow::clicked, this, [this, taskId] {
                m_view->request().showWeb(ServerPage(ServerPage::Kind::Task, taskId), this);
            });
            return link;
        }
        connect(link, &LinkRow::clicked, this, [this, taskId, key] {
            // Set before the push, so the key is there when the list becomes visible again and is
            // redrawn.
            m_opened = key;
            auto* page = new TaskPageWidget(m_view->request(), taskId);
            // The task page carries its own "Task" heading with its Refresh button.
            m_stack->push(page, {});
        });
        if (!InboxView::clearsBlocker(item))
            return link;
        // Dismiss stands beside the link, not inside it, so pressing it doesn't open the task as
        // well.
        auto* wrapped = new QWidget;
        auto* across = new QHBoxLayout(wrapped);
        across->setContentsMargins(0, 0, 0, 0);
        across->addWidget(link, 1);
        auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
        dismiss->setObjectName(QStringLiteral("inbox-clear-") + key);
        connect(dismiss, &QPushButton::clicked, m_view,
                [view = m_view, item] { view->act(InboxAction::clearBlocker(), item); });
        across->addWidget(dismiss, 0, Qt::AlignVCenter);
        return wrapped;
    }

    auto* plain = new QWidget;
    auto* column = new QVBoxLayout(plain);
    column->setSpacing(8);
    column->setContentsMargins(8, 6, 8, 6);
    column->addLayout(content);
    auto* buttons = new QHBoxLayout;
    if (item.text(QStringLiteral("kind")) == QLatin1String("command")) {
        // Read when the row is built, so it takes a redraw to change. While it holds, both buttons
        // are disabled and the command can be neither sent again nor dismissed from here.
        const bool sent = m_view->resent(item.text(QStringLiteral("commandId")));
        auto* retry = new QPushButton(sent ? QStringLiteral("Sent again")
                                           : QStringLiteral("Retry after review…"));
        retry->setObjectName(QStringLiteral("inbox-retry-") + key);
        retry->setEnabled(!sent);
        connect(retry, &QPushButton::clicked, m_view,
                [view = m_view, item] { view->askRetry(item); });
        buttons->addWidget(retry);
        auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
        dismiss->setObjectName(QStringLiteral("inbox-dismiss-") + key);
        dismiss->setEnabled(!sent);
        connect(dismiss, &QPushButton::clicked, m_view,
                [view = m_view, item] { view->act(InboxAction::dismiss(), item); });
        buttons->addWidget(dismiss);
    }
    // Independent of the kind: an item that is no command gets this as its sole button, or none if
    // the view finds no chat.
    if (m_view->chat(item)) {
        auto* review = new QPushButton(QStringLiteral("Review conversation"));
        review->setObjectName(QStringLiteral("inbox-review-") + key);
        connect(review, &QPushButton::clicked, m_view,
                [view = m_view, item] { view->reviewConversation(item); });
        buttons->addWidget(review);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return plain;
}

// The view's retrying item drives the dialog: set, it opens one box; unset, it closes the box.
// Redraws while the box exists return early, so its text stays that of the item it was opened for.
void InboxViewWidget::followRetrying()
{
    const std::optional<Record>& item = m_view->retrying();
    if (!item) {
        if (m_question)
            m_question->close();
        return;
    }
    if (m_question)
        return;
    const QString said = joined({InboxView::quoted(*item), InboxView::when(*item)});
    const Confirmation asked = confirmation(
        QStringLiteral("inbox-retry-confirmation"), QStringLiteral("Send this message again?"),
        said + QStringLiteral("\n\n") + InboxView::warning(*item), QStringLiteral("Send again"),
        QStringLiteral("inbox-send-again"), this);
    m_question = asked.box;
    // Whatever ends the box other than the confirming button counts as a dismissal, Escape
    // included.
    connect(asked.box, &QMessageBox::finished, m_view,
            [view = m_view, box = asked.box, action = asked.action] {
                if (box->clickedButton() == action)
                    view->confirmRetry();
                else
                    view->dismissRetry();
            });
    // Returns at once, unlike exec(); the answer comes through the finished signal connected
    // above.
    asked.box->open();
}
