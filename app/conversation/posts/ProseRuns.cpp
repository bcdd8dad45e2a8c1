#include "app/conversation/posts/ProseRuns.h"

#include "app/conversation/posts/AddedBlock.h"
#include "app/conversation/posts/ProseText.h"

#include <QEvent>
#include <algorithm>

ProseRuns::ProseRuns(const QStringList& runs, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("post-prose-runs"));
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Draws nothing itself and stacks its runs from the top: growing repaints only what it
    // gained.
    setAttribute(Qt::WA_StaticContents);
    setRuns(runs);
}

void ProseRuns::setRuns(const QStringList& runs)
{
    while (m_texts.size() > runs.size())
        delete m_texts.takeLast();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i < m_texts.size()) {
            if (m_runs.at(i) != runs.at(i))
                m_texts.at(i)->setHtml(runs.at(i));
            continue;
        }
        auto* run = new ProseText(runs.at(i), this);
        m_texts.append(run);
        showAddedBlock(*run);
    }
    m_runs = runs;
    updateGeometry();
}

int ProseRuns::heightForWidth(int width) const
{
    int height = 0;
    for (const ProseText* run : m_texts)
        height += run->heightForWidth(width);
    return height;
}

// The runs' own hints, which lay out no text: a size hint is asked for at whatever width the
// runs have, before they are given the column's.
QSize ProseRuns::sizeHint() const
{
    QSize hint(0, 0);
    for (const ProseText* run : m_texts) {
        const QSize runHint = run->sizeHint();
        hint = {std::max(hint.width(), runHint.width()), hint.height() + runHint.height()};
    }
    return hint;
}

QSize ProseRuns::minimumSizeHint() const
{
    return {0, 0};
}

bool ProseRuns::event(QEvent* event)
{
    // A run's text changed its height (a run asks its parent to lay it out, while the runs
    // are shown), the runs were given another size, or they are shown after changing hidden.
    if (event->type() == QEvent::LayoutRequest) {
        stack();
        updateGeometry();
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        stack();
    }
    return QWidget::event(event);
}

void ProseRuns::stack()
{
    int top = 0;
    for (ProseText* run : std::as_const(m_texts)) {
        const int height = run->heightForWidth(width());
        run->setGeometry(0, top, width(), height);
        top += height;
    }
}
