/*
 * Keeps the research pages in one navigation stack: the list of runs at the bottom, a picked run's
 * page above it, and on top whatever that page pushes. The pages do not know the stack's other
 * pages; callbacks made here let a run's page reload the list, push a page and go back.
 */
#include "app/research/ResearchSheetWidget.h"

#include "app/kit/NavigationStack.h"
#include "app/research/ResearchRunViewWidget.h"
#include "app/research/ResearchViewWidget.h"

#include <QPointer>
#include <QVBoxLayout>

ResearchSheetWidget::ResearchSheetWidget(ResearchRequest context, std::function<void()> close,
                                         std::function<QWidget*()> connectNotebook,
                                         std::function<void(QWidget* toolbar)> extras,
                                         QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_close(std::move(close)),
      m_connectNotebook(std::move(connectNotebook)), m_stack(new NavigationStack)
{
    setObjectName(QStringLiteral("research-sheet"));
    m_list = new ResearchViewWidget(
        m_context, [this](const Record& run, bool connected) { openRun(run, connected); },
        [this] { m_stack->push(m_connectNotebook(), QStringLiteral("Research connection")); },
        m_stack->toolbar());
    if (extras)
        extras(m_stack->toolbar());
    // The list goes in first, so going back from a run ends here.
    m_stack->push(m_list, QStringLiteral("Research"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
}

void ResearchSheetWidget::openRun(const Record& run, bool connected)
{
    // The callbacks below are kept by the run's page and may be called while the sheet is being
    // torn down or after a wait, so they hold guarded pointers and do nothing once their target is
    // gone.
    const QPointer<ResearchViewWidget> list = m_list;
    const QPointer<NavigationStack> stack = m_stack;
    auto* page = new ResearchRunViewWidget(
        m_context, run, connected, m_close,
        [list]() -> QCoro::Task<void> {
            if (list)
                co_await list->view().load();
        },
        [stack](QWidget* pushed, const QString& title) {
            if (stack)
                stack->push(pushed, title);
        },
        [stack] {
            if (stack)
                stack->back();
        });
    m_stack->push(page, run.text(QStringLiteral("title")));
}
