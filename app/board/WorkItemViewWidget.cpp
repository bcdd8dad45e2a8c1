/*
 * Builds the sheet of one work item from a WorkItemView and turns clicks into that view's actions.
 * The constructor lays out the parts that stay, and redraw() empties m_rows and fills it again
 * from the view's state each time the view emits changed(). No item data is kept in the widget, so
 * whatever has to survive a redraw, such as a half-typed answer, lives in the view. The first
 * showing makes the view load the item, and a destructive control passes through a confirmation
 * box before the view acts.
 */
#include "app/board/WorkItemViewWidget.h"

#include "app/board/BoardKey.h"
#include "app/board/WorkItemView.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/ScrollingPage.h"
#include "client/actions/Board.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stretch pushes the value to the right edge. `name` goes on the value's label, not on the
// caption; the timeline passes the same name for all its rows, so it does not identify a single
// event.
void addPair(QBoxLayout* rows, const QString& name, const QString& label, const QString& value)
{
    auto* row = new QHBoxLayout;
    row->addWidget(FormLook::plain(label));
    row->addStretch(1);
    auto* shown = FormLook::secondary(value);
    shown->setObjectName(name);
    row->addWidget(shown);
    rows->addLayout(row);
}

} // namespace

// `view` is kept by reference and must outlive the sheet. The redraw() at the end shows what the
// view holds already; loading waits for showEvent().
WorkItemViewWidget::WorkItemViewWidget(WorkItemView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_page(new QWidget), m_rows(new QVBoxLayout)
{
    setObjectName(key("work-item"));
    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // "Done" sits in a bar outside m_page, so it neither scrolls away nor goes grey when redraw()
    // disables the page during an action.
    bar->addStretch(1);
    auto* done = FormLook::button(key("work-item-done"), key("Done"));
    bar->addWidget(done);
    column->addLayout(bar);
    auto* pageColumn = new QVBoxLayout(m_page);
    // Placed beside m_rows rather than in it, so clearing the rows leaves the activity display in
    // place.
    pageColumn->addWidget(new ActivityRows(m_view.activity()));
    pageColumn->addLayout(m_rows);
    pageColumn->addStretch(1);
    column->addWidget(scrolling(m_page), 1);
    connect(done, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(&m_view, &WorkItemView::changed, this, &WorkItemViewWidget::redraw);
    redraw();
}

void WorkItemViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A sheet that is hidden and shown again gets another show event; the flag limits the load to
    // the first one.
    if (m_loaded)
        return;
    m_loaded = true;
    m_view.reload();
}

void WorkItemViewWidget::redraw()
{
    // Disabling the page as a whole keeps every answer and control button from being clicked while
    // an action runs.
    m_page->setEnabled(!m_view.busy());
    // The rows of the previous redraw have to go first, or each changed() would add a second set
    // below them.
    FormLook::clear(m_rows);
    const Record& item = m_view.item();

    // section() returns the box and sets this pointer to the layout for its contents, so it may be
    // used only after that call.
    QBoxLayout* summary = nullptr;
    m_rows->addWidget(FormLook::section(QString(), summary));
    auto* title = FormLook::plain(item.text(key("title"), key("Task")));
    title->setObjectName(key("work-item-title"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setWordWrap(true);
    summary->addWidget(title);
    addPair(summary, key("work-item-status"), key("Status"), Board::status(item));
    addPair(summary, key("work-item-chat"), key("Chat"), m_view.chat());
    addPair(summary, key("work-item-asker"), key("Asked by"), m_view.askedBy());
    addPair(summary, key("work-item-agent"), key("Agent"), m_view.agent());
    addPair(summary, key("work-item-access"), key("Access"), m_view.access());
    if (item.flag(key("editedAfterRequest")))
        summary->addWidget(FormLook::caption(
            key("The message was edited after the request; the agent works from the original.")));

    if (m_view.decides())
        addDecision();

    const QList<WorkItemView::Control> controls = m_view.controls();
    if (!controls.isEmpty()) {
        QBoxLayout* buttons = nullptr;
        QGroupBox* box = FormLook::section(key("Controls"), buttons);
        box->setObjectName(key("work-item-controls"));
        m_rows->addWidget(box);
        for (const WorkItemView::Control& control : controls) {
            // The object name follows from the title: "Run Again" would give "work-item-" plus
            // "run-again".
            QString name = control.title.toLower();
            name.replace(u' ', u'-');
            auto* button = FormLook::button(key("work-item-") + name, control.title);
            buttons->addWidget(button, 0, Qt::AlignLeft);
            // A destructive control never sends its action from here; its click only opens the
            // confirmation.
            if (control.destructive) {
                connect(button, &QPushButton::clicked, this, &WorkItemViewWidget::askStop);
                continue;
            }
            const BoardAction action = control.action;
            connect(button, &QPushButton::clicked, &m_view,
                    [this, action] { m_view.send(action); });
        }
    }

    if (!m_view.events().isEmpty()) {
        QBoxLayout* events = nullptr;
        QGroupBox* box = FormLook::section(key("Timeline"), events);
        box->setObjectName(key("work-item-timeline"));
        m_rows->addWidget(box);
        for (const Record& event : m_view.events())
            addPair(events, key("work-item-event"), WorkItemView::eventLabel(event),
                    WorkItemView::eventValue(event));
    }
}

void WorkItemViewWidget::addDecision()
{
    const Record& item = m_view.item();
    QBoxLayout* rows = nullptr;
    QGroupBox* box = FormLook::section(m_view.decisionHeader(), rows);
    box->setObjectName(key("work-item-decision"));
    m_rows->addWidget(box);
    const QString question = item.text(key("question"));
    if (!question.isEmpty()) {
        auto* shown = FormLook::plain(question);
        shown->setObjectName(key("work-item-question"));
        shown->setWordWrap(true);
        rows->addWidget(shown);
    }
    if (m_view.answers()) {
        const QStringList choices = item.strings(key("questionChoices"));
        // The index, not the text, makes the object name, so two choices with the same words still
        // get different names.
        for (int index = 0; index < choices.size(); ++index) {
            auto* choice =
                FormLook::button(key("work-item-choice-") + QString::number(index), choices[index]);
            rows->addWidget(choice, 0, Qt::AlignLeft);
            const QString text = choices[index];
            connect(choice, &QPushButton::clicked, &m_view,
                    [this, text] { m_view.send(BoardAction::answer(text)); });
        }
        // Filled from the view, so text typed before a redraw comes back in the new field.
        auto* answer = new MultiLineField(m_view.answer());
        answer->setObjectName(key("work-item-answer"));
        answer->setPlaceholderText(key("Your answer"));
        answer->setTabChangesFocus(true);
        // The field is held between two and six lines plus 12 pixels: a line spacing of 16 gives
        // 44 to 108.
        const int line = answer->fontMetrics().lineSpacing();
        answer->setMinimumHeight(line * 2 + 12);
        answer->setMaximumHeight(line * 6 + 12);
        rows->addWidget(answer);
        auto* reply = FormLook::button(key("work-item-reply"), key("Reply & continue"));
        reply->setEnabled(m_view.canReply());
        rows->addWidget(reply, 0, Qt::AlignLeft);
        rows->addWidget(FormLook::caption(key("Only you see this question and your answer.")));
        // The field is kept across redraws caused by its own typing.
        connect(answer, &QPlainTextEdit::textChanged, this, [this, answer, reply] {
            // Holds back changed() during setAnswer(), because redraw() would replace the very
            // field being typed in. With no redraw, the reply button has to be brought up to date
            // by hand.
            const QSignalBlocker quiet(&m_view);
            m_view.setAnswer(answer->toPlainText());
            reply->setEnabled(m_view.canReply());
        });
        // The answer is read at the click, so it includes everything typed since the button was
        // made.
        connect(reply, &QPushButton::clicked, &m_view,
                [this] { m_view.send(BoardAction::answer(m_view.answer())); });
    }
    // Answering, allowing changes and continuing are tested one by one; nothing here makes them
    // exclude each other.
    if (m_view.allowsWrite()) {
        auto* allow = FormLook::button(key("work-item-allow-changes"), key("Allow changes"));
        auto* keep = FormLook::button(key("work-item-keep-read-only"), key("Keep read only"));
        rows->addWidget(allow, 0, Qt::AlignLeft);
        rows->addWidget(keep, 0, Qt::AlignLeft);
        connect(allow, &QPushButton::clicked, &m_view,
                [this] { m_view.send(BoardAction::allowChanges()); });
        connect(keep, &QPushButton::clicked, &m_view,
                [this] { m_view.send(BoardAction::keepReadOnly()); });
    }
    if (m_view.continues()) {
        auto* proceed = FormLook::button(key("work-item-continue"), key("Continue"));
        rows->addWidget(proceed, 0, Qt::AlignLeft);
        connect(proceed, &QPushButton::clicked, &m_view,
                [this] { m_view.send(BoardAction::proceed()); });
    }
}

void WorkItemViewWidget::askStop()
{
    m_view.askStop();
    const Confirmation asked =
        confirmation(key("work-item-stop-confirmation"), m_view.stopTitle(),
                     key("The agent stops now and this work ends."), key("Stop this work"),
                     key("work-item-stop-confirm"), this);
    // The handlers capture the view itself rather than `this`, so they use nothing of the sheet.
    WorkItemView* view = &m_view;
    connect(asked.action, &QPushButton::clicked, view, [view] { view->confirmStop(); });
    connect(asked.box, &QMessageBox::finished, view, [view] { view->cancelStop(); });
    // open() returns at once and the decision arrives later through the two connections, so they
    // are made before it.
    asked.box->open();
}
