/*
 * Shows a project's continuous runs and leads to the page of one run or to the new-run sheet. Each
 * changed() signal from the ContinuousView rebuilds the rows, and the first show starts the load.
 * Both the run page and the form receive a callback to reloadList(), so a write made there brings
 * this list up to date before they go on. These callbacks hold guarded pointers, because the pages
 * may outlive this widget.
 */
#include "app/board/ContinuousViewWidget.h"

#include "app/admin/AdminOnlyWidget.h"
#include "app/board/BoardKey.h"
#include "app/board/ContinuousRunView.h"
#include "app/board/ContinuousRunViewWidget.h"
#include "app/board/ContinuousView.h"
#include "app/board/NewRunForm.h"
#include "app/board/NewRunFormWidget.h"
#include "app/board/RunState.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "client/documents/ServerPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer is taken by value so that the coroutine keeps its own copy. If the list is gone, the
// task finishes without doing anything.
QCoro::Task<void> reloadList(QPointer<ContinuousView> list)
{
    if (list)
        co_await list->load();
}

} // namespace

ContinuousViewWidget::ContinuousViewWidget(BoardRequest request, NavigationStack* stack,
                                           QWidget* parent)
    : QWidget(parent), m_view(new ContinuousView(request, this)), m_stack(stack),
      m_rows(new QVBoxLayout)
{
    setObjectName(key("continuous"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new ActivityRows(m_view->activity()));
    column->addLayout(m_rows);
    if (request.webButton)
        if (QWidget* web =
                request.webButton(ServerPage(ServerPage::Kind::Continuous, request.project), page))
            column->addWidget(web, 0, Qt::AlignLeft);
    column->addStretch(1);
    fillWith(this, scrolling(page));
    connect(m_view, &ContinuousView::changed, this, &ContinuousViewWidget::redraw);
    // Draws the state before the first answer, which is the spinner and an empty "Runs" box.
    redraw();
}

void ContinuousViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back to the list shows the widget again but does not load again; later loads come
    // from the callbacks given to the run page and the form.
    if (m_loaded)
        return;
    m_loaded = true;
    m_view->reload();
}

void ContinuousViewWidget::redraw()
{
    FormLook::clear(m_rows);
    if (m_view->waiting()) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(key("continuous-loading"));
        // A range from 0 to 0 makes QProgressBar show a moving busy indicator instead of a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        m_rows->addWidget(spinner);
    }
    if (m_view->canStart()) {
        auto* create = FormLook::button(key("continuous-new"), key("New run"), key("plus"));
        m_rows->addWidget(create, 0, Qt::AlignLeft);
        connect(create, &QPushButton::clicked, this, &ContinuousViewWidget::openNewRun);
    }
    QBoxLayout* runs = nullptr;
    QGroupBox* box = FormLook::section(key("Runs"), runs);
    box->setObjectName(key("continuous-runs"));
    m_rows->addWidget(box);
    // Stays false until an answer with keys has come, so the spinner and "No runs yet." do not
    // appear together.
    if (m_view->showsNoRuns()) {
        auto* none = FormLook::secondary(key("No runs yet."));
        none->setObjectName(key("continuous-none"));
        runs->addWidget(none);
    }
    for (const Record& run : m_view->runs()) {
        QBoxLayout* lines = nullptr;
        QPushButton* row = RowLook::rowButton(key("run-") + run.text(key("id")), lines);
        // Two whole lines of a run's title at most.
        auto* title = new ClampedLabel(2);
        title->setText(ContinuousView::rowTitle(run));
        lines->addWidget(RowLook::passive(title));
        lines->addWidget(RowLook::passive(FormLook::caption(runState(run))));
        runs->addWidget(row);
        // The record is captured by value, so the row opens the run it was drawn with even after
        // the list has been replaced.
        connect(row, &QPushButton::clicked, this, [this, run] { openRun(run); });
    }
}

void ContinuousViewWidget::openRun(const Record& run)
{
    const BoardRequest request = m_view->request();
    // Guarded pointers go into the closures below, which can run after the list or the stack has
    // been destroyed.
    const QPointer<ContinuousView> list(m_view);
    const QPointer<NavigationStack> stack(m_stack);
    const auto back = [stack] {
        if (stack)
            stack->back();
    };
    // The page is built by a function handed to the gate, not here, and the same back step serves
    // the gate and the page's dismiss signal.
    auto* gate = new AdminOnlyWidget(
        request.admin,
        [request, list, run, back]() -> QWidget* {
            auto* view = new ContinuousRunView(request, run, [list] { return reloadList(list); });
            auto* page = new ContinuousRunViewWidget(view);
            // Queued: the page is not deleted inside its own signal.
            QObject::connect(view, &ContinuousRunView::dismiss, page, back, Qt::QueuedConnection);
            return page;
        },
        back);
    m_stack->push(gate, key("Run"));
}

void ContinuousViewWidget::openNewRun()
{
    // One sheet at a time. The QPointer becomes null when the sheet is destroyed, which lets the
    // next tap open a new one.
    if (m_sheet)
        return;
    const QPointer<ContinuousView> list(m_view);
    auto* form = new NewRunForm(m_view->request(), [list] { return reloadList(list); });
    auto* content = new NewRunFormWidget(form);
    m_sheet = SheetHost::present(content, key("New run"), window(), QSize(480, 460));
    m_sheet->setObjectName(key("new-run-sheet"));
}
