#include "app/conversation/posts/ProseRuns.h"

#include "app/conversation/markdown/InlineMarkdown.h"

#include <QLabel>
#include <QVBoxLayout>

ProseRuns::ProseRuns(const QStringList& runs, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("post-prose-runs"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setRuns(runs);
}

void ProseRuns::setRuns(const QStringList& runs)
{
    while (m_labels.size() > runs.size())
        delete m_labels.takeLast();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i < m_labels.size()) {
            if (m_runs.at(i) != runs.at(i))
                InlineMarkdown::showHtml(*m_labels.at(i), runs.at(i));
            continue;
        }
        QLabel* run = label(runs.at(i), this);
        m_layout->addWidget(run);
        // Shown now rather than on the next turn of the loop, so it counts in this measure.
        run->show();
        m_labels.append(run);
    }
    m_runs = runs;
}

QLabel* ProseRuns::label(const QString& html, QWidget* parent)
{
    QLabel* label = InlineMarkdown::htmlLabel(html, parent);
    label->setObjectName(QStringLiteral("post-prose"));
    // The height comes from the width the column gives: a wrapped label's own size hint is
    // for a width of its choosing, far taller than the text at the column's width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}
