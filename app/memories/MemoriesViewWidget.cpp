/*
 * Draws the memories screen from a MemoriesView and passes the person's actions to it. The view's
 * changed signal runs redraw, which updates the fields, the buttons and the edit sheet, while
 * rowsChanged runs redrawRows, which builds the review and list rows anew. Keeping the two apart
 * means that typing a draft does not rebuild the rows at each key. The view is a child of the
 * widget, but the edit sheet sits on the window and has to be closed separately.
 */
#include "app/memories/MemoriesViewWidget.h"

#include "app/kit/ActivityRows.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SearchField.h"
#include "app/kit/SheetHost.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "app/memories/MemoriesLook.h"
#include "app/memories/MemoriesView.h"
#include "app/memories/MemoryEditWidget.h"
#include "app/memories/MemoryRowWidget.h"
#include "app/memories/ReviewRowWidget.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The draft grows with its text from one line to four.
void fitDraft(QPlainTextEdit& draft)
{
    // A plain-text document gives its height in lines, not pixels. With 6 lines, a line spacing of
    // 18 and a frame of 10, lines is clamped to 4, the height is 4 * 18 + 10 = 82, and the scroll
    // bar is allowed because 6 is above 4.
    const int textLines = static_cast<int>(draft.document()->size().height());
    const int lines = std::clamp(textLines, 1, 4);
    // Everything around the text, top and bottom; without it the last line would be cut off.
    const int frame = draft.frameWidth() * 2 +
                      static_cast<int>(draft.document()->documentMargin()) * 2 +
                      draft.contentsMargins().top() + draft.contentsMargins().bottom();
    draft.setVerticalScrollBarPolicy(textLines > 4 ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
    draft.setFixedHeight(lines * QFontMetrics(draft.font()).lineSpacing() + frame);
}

} // namespace

MemoriesViewWidget::MemoriesViewWidget(MemoriesRequest context, QWidget* parent)
    : QWidget(parent), m_view(new MemoriesView(std::move(context), this)), m_search(new QLineEdit),
      m_undo(new QPushButton(symbol(QStringLiteral("arrow.uturn.backward")),
                             QStringLiteral("Undo forget"))),
      m_draft(new MultiLineField), m_remember(new QPushButton(QStringLiteral("Remember")))
{
    setObjectName(QStringLiteral("memories"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    m_search->setObjectName(QStringLiteral("memory-search"));
    searchField(*m_search, QStringLiteral("Search memories"));
    m_search->addAction(symbol(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Search"));
    column->addWidget(m_search);
    column->addWidget(new ActivityRows(m_view->activity()));
    m_undo->setObjectName(QStringLiteral("memory-undo-forget"));
    column->addWidget(m_undo, 0, Qt::AlignLeft);

    // The section call sets this to the layout that the section's contents go into.
    QBoxLayout* remember = nullptr;
    column->addWidget(MemoriesLook::section(QStringLiteral("Remember something"), remember));
    m_draft->setObjectName(QStringLiteral("memory-draft"));
    m_draft->setPlaceholderText(QStringLiteral("A fact or preference"));
    // Tab moves on to the next control instead of typing a tab into the draft.
    m_draft->setTabChangesFocus(true);
    fitDraft(*m_draft);
    remember->addWidget(m_draft);
    m_remember->setObjectName(QStringLiteral("memory-remember"));
    remember->addWidget(m_remember, 0, Qt::AlignLeft);

    m_reviewSection = MemoriesLook::section(QStringLiteral("Needs your look"), m_reviewRows);
    m_reviewSection->setObjectName(QStringLiteral("memory-review"));
    column->addWidget(m_reviewSection);
    m_listSection = MemoriesLook::section(QStringLiteral("Memories"), m_listRows);
    m_listSection->setObjectName(QStringLiteral("memory-list"));
    column->addWidget(m_listSection);
    column->addStretch(1);
    fillWith(this, scrolling(page));

    connect(m_search, &QLineEdit::textChanged, m_view, &MemoriesView::setQuery);
    connect(m_search, &QLineEdit::returnPressed, m_view, &MemoriesView::submitSearch);
    connect(m_undo, &QPushButton::clicked, m_view, &MemoriesView::undoForget);
    // The height is fitted first, from the new text, and then the view learns of the draft.
    connect(m_draft, &QPlainTextEdit::textChanged, this, [this] {
        fitDraft(*m_draft);
        m_view->setDraft(m_draft->toPlainText());
    });
    connect(m_remember, &QPushButton::clicked, m_view, &MemoriesView::remember);
    connect(m_view, &MemoriesView::changed, this, &MemoriesViewWidget::redraw);
    connect(m_view, &MemoriesView::rowsChanged, this, &MemoriesViewWidget::redrawRows);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_view, &MemoriesView::reload);
    // The view has sent no signal yet, so both halves are drawn once by hand.
    redraw();
    redrawRows();
}

// The edit sheet reads the screen's state: it goes with the screen.
MemoriesViewWidget::~MemoriesViewWidget()
{
    // The sheet was presented on the window, so it would not go with this widget. The view still
    // exists here, because children are deleted after the destructor's body.
    if (m_sheet)
        m_sheet->dismiss();
}

void MemoriesViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window, and keeps the
    // list. Coming back to the screen inside the app loads it again.
    if (!event->spontaneous())
        m_view->reload();
}

// Writing the view's texts back into the fields is what empties the draft field once a memory has
// been stored.
void MemoriesViewWidget::redraw()
{
    showText(*m_search, m_view->query());
    showText(*m_draft, m_view->draft());
    m_undo->setVisible(m_view->forgotten().has_value());
    m_remember->setEnabled(m_view->canRemember());
    followEditing();
}

// The old rows are cleared and new ones built each time, so nothing may hold on to a row across
// this call.
void MemoriesViewWidget::redrawRows()
{
    MemoriesLook::clear(m_reviewRows);
    const QList<Record>& review = m_view->review();
    for (int index = 0; index < review.size(); ++index)
        m_reviewRows->addWidget(new ReviewRowWidget(*m_view, review[index], index));
    m_reviewSection->setVisible(!review.isEmpty());

    MemoriesLook::clear(m_listRows);
    const std::optional<QList<Record>>& results = m_view->results();
    // Set results take the place of the memories, also when they are empty.
    m_listSection->setTitle(results ? QStringLiteral("Matches") : QStringLiteral("Memories"));
    if (results && results->isEmpty())
        m_listRows->addWidget(MemoriesLook::secondary(QStringLiteral("No matches.")));
    // Never added together with the line above, since showsNothingRemembered is false while
    // results are set.
    if (m_view->showsNothingRemembered())
        m_listRows->addWidget(MemoriesLook::secondary(QStringLiteral("Nothing remembered yet.")));
    for (const Record& memory : results ? *results : m_view->memories())
        m_listRows->addWidget(new MemoryRowWidget(*m_view, memory));
    // The cursor belongs to the list of memories, so the button is left out while matches are
    // shown. It is one of the cleared rows and is connected anew each time.
    if (!results && !m_view->next().isEmpty()) {
        auto* more = new QPushButton(QStringLiteral("Load more"));
        more->setObjectName(QStringLiteral("memory-load-more"));
        connect(more, &QPushButton::clicked, m_view, &MemoriesView::loadMore);
        m_listRows->addWidget(more, 0, Qt::AlignLeft);
    }
}

// The sheet shows while a memory is being edited, and closes when the screen ends the edit.
void MemoriesViewWidget::followEditing()
{
    // This runs at every change, so a sheet that is already up is left alone and a second one is
    // not opened.
    if (m_view->editing() && !m_sheet) {
        m_sheet = SheetHost::present(new MemoryEditWidget(*m_view), QStringLiteral("Edit memory"),
                                     window(), QSize(460, 360));
        // The handler captures the view and not this widget, so it touches nothing of the widget
        // when the sheet finishes during its destruction.
        MemoriesView* view = m_view;
        // Closing the sheet by hand ends the edit in the view. When the view ended the edit first,
        // as after a save, cancelEdit finds nothing to do.
        connect(m_sheet, &QDialog::finished, m_view, [view] { view->cancelEdit(); });
    } else if (!m_view->editing() && m_sheet) {
        m_sheet->dismiss();
    }
}
