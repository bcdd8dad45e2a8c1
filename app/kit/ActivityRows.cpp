/*
 * Shows the state of a ScreenActivity as stacked rows. Each of its three signals leads to the same
 * redraw, which reads the whole state afresh, so the order in which they arrive does not matter.
 * The activity is kept by reference and has to be there whenever redraw runs.
 */
#include "app/kit/ActivityRows.h"

#include "app/kit/Problem.h"
#include "app/kit/ScreenActivity.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ActivityRows::ActivityRows(ScreenActivity& activity, QWidget* parent)
    : QWidget(parent), m_activity(activity), m_progress(new QProgressBar(this)),
      m_problem(new Problem(this)), m_done(new QWidget(this)), m_doneText(new QLabel(m_done))
{
    m_progress->setObjectName(QStringLiteral("activity-progress"));
    // An empty range makes Qt draw a moving bar without a percentage, as the length of the work is
    // not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_problem->setObjectName(QStringLiteral("activity-problem"));
    m_done->setObjectName(QStringLiteral("activity-done"));
    m_doneText->setObjectName(QStringLiteral("activity-done-text"));
    // Plain text shows any markup in a message as it is written.
    m_doneText->setTextFormat(Qt::PlainText);
    setTone(*m_doneText, Tone::success);

    auto* mark = new QLabel(m_done);
    showSymbol(*mark, QStringLiteral("checkmark.circle"), 16);
    auto* doneRow = new QHBoxLayout(m_done);
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->addWidget(mark);
    doneRow->addWidget(m_doneText, 1);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_progress);
    rows->addWidget(m_problem);
    rows->addWidget(m_done);

    connect(&activity, &ScreenActivity::busyChanged, this, &ActivityRows::redraw);
    connect(&activity, &ScreenActivity::problemChanged, this, &ActivityRows::redraw);
    connect(&activity, &ScreenActivity::doneChanged, this, &ActivityRows::redraw);
    // The activity may already be busy or hold a message before the signals are connected.
    redraw();
}

void ActivityRows::redraw()
{
    m_progress->setVisible(m_activity.busy());
    m_problem->setText(m_activity.problem());
    m_doneText->setText(m_activity.done().value_or(QString()));
    // The check mark and the text share this parent, so both come and go together.
    m_done->setVisible(m_activity.done().has_value());
    const bool any = m_activity.busy() || m_activity.problem() || m_activity.done();
    setVisible(any);
}
