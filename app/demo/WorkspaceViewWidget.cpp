/*
 * Builds the demo screen and keeps it in step with its WorkspaceView. Clicks and the shortcut only
 * change the WorkspaceView; its signals then come back to redraw the session list, swap the detail
 * or choose the visible columns. The session list compares itself with the workspace before it
 * rebuilds, and the detail keeps one session screen alive until another session is selected. Below
 * the compact width, the sidebar and the detail take turns.
 */
#include "app/demo/WorkspaceViewWidget.h"

#include "app/demo/SessionViewWidget.h"
#include "app/demo/WorkspaceView.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"

#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using VelquarinClient::Session;

namespace {

// Below this width only one column shows.
constexpr int compactWidth = 600;

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Look::scaled(parent->font(), 0.85, QFont::DemiBold));
    Look::makeSecondary(*label);
    label->setContentsMargins(8, 10, 0, 2);
    return label;
}

QWidget* sessionRow(const Session& session, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setAccessibleName(session.title);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(5);
    auto* title = new QLabel(session.title, row);
    title->setFont(Look::scaled(row->font(), 1.0, QFont::Medium));
    title->setWordWrap(true);
    // Caps the wrapped title at two lines plus two pixels: with a line spacing of 17 that is 17 *
    // 2 + 2 = 36. Longer titles are cut off there.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    auto* branch = new QLabel(QStringLiteral("\u2387 ") + session.branch, row);
    branch->setFont(Look::monospace(row->font(), 0.85));
    Look::makeSecondary(*branch);
    layout->addWidget(title);
    layout->addWidget(branch);
    // The labels let mouse events through, so a click on the text reaches the list and selects the
    // row.
    for (QLabel* label : {title, branch})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

// "Choose a session": the detail while nothing is selected.
QWidget* placeholder(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("choose-session"));
    auto* layout = new QVBoxLayout(panel);
    layout->addStretch(1);
    auto* icon = new QLabel(panel);
    showSymbol(*icon, QStringLiteral("chevron.left.forwardslash.chevron.right"), 48);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Choose a session"), panel);
    title->setFont(Look::scaled(panel->font(), 1.5, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* text =
        new QLabel(QStringLiteral("Open a sample change or start a local session."), panel);
    Look::makeSecondary(*text);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return panel;
}

} // namespace

WorkspaceViewWidget::WorkspaceViewWidget(QWidget* parent)
    : QWidget(parent), m_view(new WorkspaceView(this))
{
    setObjectName(QStringLiteral("demo-workspace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(this);
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split);

    m_sidebar = new QWidget(m_split);
    m_sidebar->setObjectName(QStringLiteral("demo-sidebar"));
    m_sidebar->setMinimumWidth(235);
    m_sidebar->setMaximumWidth(360);
    auto* side = new QVBoxLayout(m_sidebar);
    side->setContentsMargins(10, 10, 6, 10);
    side->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Velquarin Voda"), m_sidebar);
    title->setFont(Look::scaled(font(), 1.15, QFont::DemiBold));
    auto* start = new QToolButton(m_sidebar);
    start->setObjectName(QStringLiteral("new-session"));
    start->setIcon(symbol(QStringLiteral("square.and.pencil")));
    start->setToolTip(QStringLiteral("New session"));
    start->setAccessibleName(QStringLiteral("New session"));
    start->setAutoRaise(true);
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    top->addWidget(title, 1);
    top->addWidget(start);
    side->addLayout(top);

    side->addWidget(sectionTitle(QStringLiteral("Workspace"), m_sidebar));
    auto* workspace = new QWidget(m_sidebar);
    auto* workspaceRow = new QHBoxLayout(workspace);
    workspaceRow->setContentsMargins(8, 4, 8, 4);
    auto* folder = new QLabel(workspace);
    showSymbol(*folder, QStringLiteral("folder.fill"), 18);
    auto* name = new QLabel(m_view->workspace().name(), workspace);
    name->setFont(Look::scaled(font(), 1.0, QFont::DemiBold));
    workspaceRow->addWidget(folder);
    workspaceRow->addWidget(name, 1);
    side->addWidget(workspace);

    side->addWidget(sectionTitle(QStringLiteral("Sessions"), m_sidebar));
    m_sessions = new QListWidget(m_sidebar);
    m_sessions->setObjectName(QStringLiteral("demo-sessions"));
    m_sessions->setFrameShape(QFrame::NoFrame);
    m_sessions->setSpacing(1);
    m_sessions->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; }"
                       "QListWidget::item { border-radius: 6px; }"
                       // Faint enough that the branch under the title stays readable.
                       "QListWidget::item:selected { background: rgba(88, 86, 214, 0.12); }"));
    side->addWidget(m_sessions, 1);

    m_detail = new QStackedWidget(m_split);
    m_placeholder = placeholder(m_detail);
    m_detail->addWidget(m_placeholder);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detail);
    // The sidebar was added first, so index 1 is the detail, which takes the extra width when the
    // window grows.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({265, 775});

    connect(start, &QToolButton::clicked, m_view, &WorkspaceView::startSession);
    // The item is null when the list loses its current row. The selection is left alone then, so
    // it is not cleared from here.
    connect(m_sessions, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_view->setSelection(item->data(Qt::UserRole).toUuid());
    });
    // A workspace change, such as a keystroke in a draft, redraws only the list. The detail is
    // switched only through selectionChanged, so typing does not replace the screen being typed
    // in.
    connect(m_view, &WorkspaceView::workspaceChanged, this, &WorkspaceViewWidget::redrawSessions);
    connect(m_view, &WorkspaceView::selectionChanged, this, [this] {
        redrawSessions();
        redrawDetail();
    });
    connect(m_view, &WorkspaceView::compactColumnChanged, this,
            &WorkspaceViewWidget::layoutColumns);
    // Nothing is selected yet at this point, so this first draw shows the placeholder. The first
    // session is picked later, in showEvent.
    redrawSessions();
    redrawDetail();
}

// Runs each time the screen is shown, but appeared() picks a session only when none is selected,
// so coming back keeps the earlier choice.
void WorkspaceViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_view->appeared();
}

void WorkspaceViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void WorkspaceViewWidget::redrawSessions()
{
    // Clearing the list and setting the current row would both emit currentItemChanged, and the
    // handler would write a selection back in the middle of the redraw.
    const QSignalBlocker quiet(m_sessions);
    const QList<Session>& sessions = m_view->workspace().sessions;
    // Rows are rebuilt only when sessions come or go or are renamed, not for every keystroke.
    bool same = m_sessions->count() == sessions.size();
    // Equal counts are checked first, so sessions.at(row) stays in range, and the loop stops at
    // the first row that differs. A new order of the same sessions also counts as a difference.
    for (int row = 0; same && row < m_sessions->count(); ++row) {
        const QListWidgetItem* item = m_sessions->item(row);
        same = item->data(Qt::UserRole).toUuid() == sessions.at(row).id &&
               item->data(Qt::AccessibleTextRole).toString() == sessions.at(row).title;
    }
    if (!same) {
        m_sessions->clear();
        for (const Session& session : sessions) {
            auto* item = new QListWidgetItem(m_sessions);
            // The id stored here is what the click handler, the comparison above and the
            // reselection below read back.
            item->setData(Qt::UserRole, session.id);
            // The title is kept on the item as well as in the row widget, because the comparison
            // above needs the drawn title to notice a rename.
            item->setData(Qt::AccessibleTextRole, session.title);
            QWidget* row = sessionRow(session, m_sessions);
            row->setObjectName(QStringLiteral("demo-session-") +
                               session.id.toString(QUuid::WithoutBraces));
            // A list item does not take its height from the widget placed on it, so the row's size
            // is passed on by hand.
            item->setSizeHint(row->sizeHint());
            m_sessions->setItemWidget(item, row);
        }
    }
    const std::optional<QUuid>& selection = m_view->selection();
    // Marks the selected session again, since a rebuild leaves the list without a current row. A
    // selection that matches no session changes nothing here.
    for (int row = 0; row < m_sessions->count(); ++row)
        if (selection && m_sessions->item(row)->data(Qt::UserRole).toUuid() == *selection)
            m_sessions->setCurrentRow(row);
}

// Drops the session screen when its session is no longer the selected one, then makes a new one if
// needed. The screen's "session" property records which id it was made for, so a repeated call for
// the same session keeps the widget and its state.
void WorkspaceViewWidget::redrawDetail()
{
    const Session* selected = m_view->selectedSession();
    if (m_session && (!selected || m_session->property("session").toUuid() != selected->id)) {
        m_detail->removeWidget(m_session);
        // deleteLater waits for the event loop, so code of the old screen that is still on the
        // call stack can finish. The pointer is cleared at once, which lets the next step create
        // the replacement.
        m_session->deleteLater();
        m_session = nullptr;
    }
    if (selected && !m_session) {
        m_session = new SessionViewWidget(*m_view, selected->id, m_detail);
        m_session->setProperty("session", selected->id);
        m_detail->addWidget(m_session);
    }
    // The cast gives both branches of the conditional the same type, QWidget*.
    m_detail->setCurrentWidget(m_session ? static_cast<QWidget*>(m_session) : m_placeholder);
}

// Runs on each resize and whenever the compact column changes. At width 599 with the detail
// chosen, the sidebar is hidden and the detail shown; at 600 both show, whichever column is
// chosen. The choice is kept while the window is wide and applies again once it narrows.
void WorkspaceViewWidget::layoutColumns()
{
    const bool compact = width() < compactWidth;
    const bool detail = m_view->compactColumn() == WorkspaceView::Column::detail;
    m_sidebar->setVisible(!compact || !detail);
    m_detail->setVisible(!compact || detail);
}
