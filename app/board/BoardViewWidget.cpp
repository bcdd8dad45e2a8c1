/*
 * Draws the board, its filters and the work item sheet from the BoardView it owns. Each changed()
 * from that view clears the rows and builds them again, so the chosen filters live in the view and
 * not in the pickers. Input goes the other way: pickers and buttons call the view, and its next
 * signal brings the result back to the screen. The view is active, and so polls, only while this
 * widget is shown and the application is in front.
 */
#include "app/board/BoardViewWidget.h"

#include "app/board/BoardKey.h"
#include "app/board/BoardView.h"
#include "app/board/WorkItemView.h"
#include "app/board/WorkItemViewWidget.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/LabelFor.h"
#include "app/kit/RowLook.h"
#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"
#include "client/actions/Board.h"
#include "client/documents/ServerPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget* emptyState(const QString& name, const QString& title, const QString& text)
{
    // Made without a parent; the layout it is added to gives it one, and with that an owner.
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* column = new QVBoxLayout(panel);
    auto* heading = FormLook::plain(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    // Centred within the full width: a laid-out width of its own would leave its wrapped lines
    // taller than the layout measured.
    QLabel* said = FormLook::secondary(text);
    said->setAlignment(Qt::AlignHCenter);
    column->addWidget(said);
    return panel;
}

QComboBox* picker(const QString& name, const QString& first, const QList<BoardView::Choice>& rest,
                  const QString& selected)
{
    auto* box = FormLook::picker();
    box->setObjectName(name);
    // The first entry carries an empty string as its value, which the view takes as no filter.
    box->addItem(first, QString());
    for (const BoardView::Choice& choice : rest)
        box->addItem(choice.second, choice.first);
    // findData answers -1 for a value that is not among the entries, and max turns that into 0,
    // the first entry.
    box->setCurrentIndex(std::max(0, box->findData(selected)));
    return box;
}

QCoro::Task<void> reloadBoard(QPointer<BoardView> board)
{
    // The pointer is a by-value parameter, so it lives in the coroutine itself. If the board is
    // gone the task ends without doing anything.
    if (board)
        co_await board->load();
}

} // namespace

BoardViewWidget::BoardViewWidget(BoardRequest request, QWidget* parent)
    : QWidget(parent), m_view(new BoardView(request, this)), m_rows(nullptr)
{
    setObjectName(key("board"));
    auto* column = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    auto* title = FormLook::plain(key("Board"));
    QFont large = title->font();
    large.setBold(true);
    title->setFont(large);
    toolbar->addWidget(title);
    toolbar->addStretch(1);
    auto* refresh = FormLook::button(key("board-refresh"), key("Refresh"), key("arrow.clockwise"));
    toolbar->addWidget(refresh);
    column->addLayout(toolbar);

    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->addWidget(new ActivityRows(m_view->activity()));
    // Only this inner layout is emptied and refilled by redraw(). The activity rows above it and
    // the web button below it are made once and stay.
    m_rows = new QVBoxLayout;
    pageColumn->addLayout(m_rows);
    // The function for the web button may be unset, and it may also return null; either way the
    // page simply has no such button.
    auto* web = request.webButton
                    ? request.webButton(ServerPage(ServerPage::Kind::Board, request.project), page)
                    : nullptr;
    if (web)
        pageColumn->addWidget(web, 0, Qt::AlignLeft);
    pageColumn->addStretch(1);
    column->addWidget(scrolling(page), 1);

    connect(refresh, &QPushButton::clicked, m_view, &BoardView::refresh);
    connect(m_view, &BoardView::changed, this, &BoardViewWidget::redraw);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &BoardViewWidget::followWindow);
    // While an action runs, the refresh button and the whole page are disabled, so no second
    // action can be started from a card. Loads do not make the view busy, so polling leaves the
    // page usable.
    connect(&m_view->activity(), &ScreenActivity::busyChanged, this, [this, refresh, page] {
        refresh->setEnabled(!m_view->busy());
        page->setEnabled(!m_view->busy());
    });
    // The first drawing shows the loading state, because the view has no status answer yet.
    redraw();
}

void BoardViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Set before followWindow() is called, which reads it.
    m_shown = true;
    followWindow();
}

void BoardViewWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_shown = false;
    followWindow();
}

void BoardViewWidget::followWindow()
{
    // Called on show, on hide and on each change of the application state. Calls that change
    // nothing are cheap, since setActive() ignores a repeated value.
    m_view->setActive(m_shown && QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void BoardViewWidget::redraw()
{
    // The early returns below rely on this: a notice or the spinner then stands alone, without
    // filters or columns left from the drawing before.
    FormLook::clear(m_rows);
    switch (m_view->shows()) {
    case BoardView::Shows::notOn:
        m_rows->addWidget(emptyState(key("board-not-on"), key("Group chats are not on yet"),
                                     key("An admin turns them on for this server.")));
        return;
    case BoardView::Shows::agentsOff:
        m_rows->addWidget(
            emptyState(key("board-agents-off"), key("Agents are off"),
                       key("The Board fills once an admin turns on agents in group chats.")));
        return;
    case BoardView::Shows::loading: {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(key("board-loading"));
        // A range from 0 to 0 makes Qt show a moving busy bar instead of a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        m_rows->addWidget(spinner);
        return;
    }
    case BoardView::Shows::board:
        break;
    }
    // The board can be dereferenced here because shows() answers board only when one is set.
    const QString agents = Board::agents(*m_view->board());
    if (!agents.isEmpty()) {
        auto* line = FormLook::plain(agents);
        line->setObjectName(key("board-agents"));
        line->setWordWrap(true);
        m_rows->addWidget(line);
    }
    addFilters();
    // The notice is added above the columns and does not replace them; they still follow, each
    // with its "Nothing here." line.
    if (m_view->showsNoWork())
        m_rows->addWidget(emptyState(
            key("board-no-work"), key("No agent work yet"),
            key("Tag @agent in a group chat of this project and the request shows up here.")));
    for (const Board::Section& section : m_view->sections()) {
        QBoxLayout* items = nullptr;
        // The section call also sets `items`, the layout that the rows go into. The count in the
        // title covers every item that passes the filters, even those the "done" column does not
        // show: 35 finished items give "35" in the title and 20 cards.
        QGroupBox* box = FormLook::section(
            section.title + QStringLiteral(" · ") + QString::number(section.items.size()), items);
        box->setObjectName(key("column-") + section.id);
        m_rows->addWidget(box);
        if (section.items.isEmpty()) {
            auto* nothing = FormLook::caption(key("Nothing here."));
            nothing->setObjectName(key("column-empty"));
            items->addWidget(nothing);
            continue;
        }
        const bool done = section.id == key("done");
        const bool inQueue = section.id == key("queued");
        // mid() copes with a shorter list, so 7 finished items give 7 cards.
        const QList<Record> shown =
            done ? section.items.mid(0, BoardView::doneShown) : section.items;
        auto* cards = new RowsInSight;
        items->addWidget(cards);
        // The callback holds its own copy of the list, because `shown` is a local of this loop and
        // the cards may be asked for after it has ended.
        cards->setRows(int(shown.size()),
                       [this, shown, inQueue](int index) { return card(shown[index], inQueue); });
    }
}

void BoardViewWidget::addFilters()
{
    auto* row = new QHBoxLayout;
    QLabel* chatTitle = FormLook::plain(key("Chat"));
    row->addWidget(chatTitle);
    // Both pickers get their selection from the view, which is how a choice survives the rebuild.
    QComboBox* chat =
        picker(key("board-chat"), key("All chats"), m_view->roomChoices(), m_view->room());
    row->addWidget(chat);
    labelFor(*chatTitle, *chat);
    QLabel* askerTitle = FormLook::plain(key("Asked by"));
    row->addWidget(askerTitle);
    QComboBox* asker =
        picker(key("board-asker"), key("Anyone"), m_view->askerChoices(), m_view->asker());
    row->addWidget(asker);
    labelFor(*askerTitle, *asker);
    row->addStretch(1);
    m_rows->addLayout(row);
    // Chosen by the person only: the pickers are rebuilt on every redraw.
    connect(chat, &QComboBox::activated, m_view,
            [this, chat] { m_view->setRoom(chat->currentData().toString()); });
    connect(asker, &QComboBox::activated, m_view,
            [this, asker] { m_view->setAsker(asker->currentData().toString()); });
}

QWidget* BoardViewWidget::card(const Record& item, bool inQueue)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);

    QBoxLayout* lines = nullptr;
    QPushButton* button = RowLook::rowButton(key("work-") + item.text(key("id")), lines);
    // A card shows two lines of its title at most, whole.
    auto* title = new ClampedLabel(2);
    title->setText(item.text(key("title"), key("Task")));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    lines->addWidget(RowLook::passive(title));
    const QString status = Board::status(item);
    // Work that waits for a person's input stands out in orange; all other states use the
    // secondary look.
    lines->addWidget(RowLook::passive(item.text(key("state")) == key("needs_input")
                                          ? FormLook::orange(status)
                                          : FormLook::secondary(status)));
    lines->addWidget(RowLook::passive(FormLook::caption(m_view->details(item))));
    line->addWidget(button, 1);
    // The item is captured by value, so the click opens the record this card was drawn from.
    connect(button, &QPushButton::clicked, this, [this, item] { openItem(item); });

    if (inQueue) {
        // Only queued cards can have this button, and only if the view gives a priority for the
        // item.
        if (const std::optional<qint64> priority = m_view->front(item)) {
            auto* front = new QPushButton(symbol(key("arrow.up")), QString());
            front->setObjectName(key("front-") + item.text(key("id")));
            // The button shows just an arrow, so its meaning is put in words for screen readers
            // and the tooltip: number 7 gives "Move #7 to the front".
            front->setAccessibleName(key("Move #") +
                                     QString::number(item.number(key("number")).value_or(0)) +
                                     key(" to the front"));
            front->setToolTip(front->accessibleName());
            line->addWidget(front, 0, Qt::AlignTop);
            // The priority is fixed when the card is drawn. A click sends the number worked out
            // from the board on screen, and a newer board brings a new card with a new number.
            const qint64 to = *priority;
            connect(front, &QPushButton::clicked, m_view,
                    [this, item, to] { m_view->send(BoardAction::front(to), item); });
        }
    }
    return row;
}

void BoardViewWidget::openItem(const Record& item)
{
    // One sheet at a time: further clicks are ignored until the sheet is destroyed, when the
    // QPointer becomes null by itself.
    if (m_sheet)
        return;
    const QPointer<BoardView> board(m_view);
    // The item view is a child of the board view and not of the sheet, so it survives the closing
    // of the sheet. Its reload callback holds only a weak pointer to the board, which may be gone
    // by the time an action ends.
    auto* itemView = new WorkItemView(
        m_view->request(), item, m_view->roomTitle(item.text(key("roomId"))),
        [board] { return reloadBoard(board); }, m_view);
    auto* content = new WorkItemViewWidget(*itemView);
    m_sheet = SheetHost::present(content, itemView->heading(), window(), QSize(460, 440));
    m_sheet->setObjectName(key("work-item-sheet"));
    // A closed sheet leaves its action running to the end, which reloads this board.
    connect(m_sheet, &QObject::destroyed, itemView, [itemView] {
        // An idle item view goes at once; a busy one waits for busyChanged to report the end.
        // deleteLater() is needed there, because the signal comes from an activity that belongs to
        // the object being deleted. With itemView as context, both connections vanish if the board
        // is destroyed first.
        if (!itemView->busy()) {
            itemView->deleteLater();
            return;
        }
        connect(&itemView->activity(), &ScreenActivity::busyChanged, itemView, [itemView] {
            if (!itemView->busy())
                itemView->deleteLater();
        });
    });
}
