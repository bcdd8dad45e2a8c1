#include "app/conversation/posts/ProseRuns.h"

#include "app/conversation/posts/AddedBlock.h"
#include "app/conversation/posts/ProseLabel.h"

#include <QVBoxLayout>

ProseRuns::ProseRuns(const QStringList& runs, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("post-prose-runs"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Draws nothing itself and stacks its runs from the top: growing repaints only what it
    // gained.
    setAttribute(Qt::WA_StaticContents);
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
                m_labels.at(i)->setHtml(runs.at(i));
            continue;
        }
        auto* run = new ProseLabel(runs.at(i), this);
        m_layout->addWidget(run);
        showAddedBlock(*run);
        m_labels.append(run);
    }
    m_runs = runs;
}
