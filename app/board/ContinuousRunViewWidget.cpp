/*
 * Draws one continuous run as a page and passes taps on to its ContinuousRunView. The constructor
 * sets up the fixed frame: activity rows, an empty row layout and an optional web button. Each
 * changed() signal from the view then runs redraw(), which throws the old rows away and builds
 * summary, controls, milestones and steps from the view's current records. The first show starts
 * the load. A tapped command that needs consent leaves confirm() set in the view, and askFirst()
 * turns that into a message box whose signals go back to the view.
 */
#include "app/board/ContinuousRunViewWidget.h"

#include "app/board/BoardKey.h"
#include "app/board/ContinuousRunView.h"
#include "app/board/RunState.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/ScrollingPage.h"
#include "client/documents/ServerPage.h"
#include "client/text/TextRules.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a line with the label on the left and the value pushed to the right edge by the stretch.
// The object name goes to the value label, not to the line.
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

ContinuousRunViewWidget::ContinuousRunViewWidget(ContinuousRunView* view, QWidget* parent)
    : QWidget(parent), m_view(view), m_page(new QWidget), m_rows(new QVBoxLayout)
{
    // The widget takes ownership, so the view is destroyed with the page.
    m_view->setParent(this);
    setObjectName(key("continuous-run"));
    auto* column = new QVBoxLayout(m_page);
    column->addWidget(new ActivityRows(m_view->activity()));
    column->addLayout(m_rows);
    const BoardRequest& request = m_view->request();
    // The callback is optional and may also return null; in both cases the page has no web button.
    if (request.webButton)
        if (QWidget* web = request.webButton(
                ServerPage(ServerPage::Kind::Continuous, request.project), m_page))
            column->addWidget(web, 0, Qt::AlignLeft);
    column->addStretch(1);
    fillWith(this, scrolling(m_page));
    connect(m_view, &ContinuousRunView::changed, this, &ContinuousRunViewWidget::redraw);
    // Draws the run handed over by the caller at once, before the detail answer arrives.
    redraw();
}

void ContinuousRunViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event comes each time the page becomes visible again, so the flag limits the
    // automatic load to the first one.
    if (m_loaded)
        return;
    m_loaded = true;
    m_view->reload();
}

void ContinuousRunViewWidget::redraw()
{
    // Disabling the container also disables its children, so no second command can be tapped while
    // one is running.
    m_page->setEnabled(!m_view->busy());
    // The rows are rebuilt from nothing on each call, so a pointer to a row widget must not be
    // kept across redraws.
    FormLook::clear(m_rows);
    const Record& run = m_view->run();

    // section() fills this pointer with the layout that takes the content of the box; the same
    // pattern is used for the boxes below.
    QBoxLayout* summary = nullptr;
    m_rows->addWidget(FormLook::section(QString(), summary));
    const QString title = run.text(key("title"));
    // A run without a title is headed by its task text.
    auto* heading = FormLook::plain(title.isEmpty() ? run.text(key("task")) : title);
    heading->setObjectName(key("run-title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    summary->addWidget(heading);
    addPair(summary, key("run-state"), key("State"), runState(run));
    addPair(summary, key("run-model"), key("Model"), run.text(key("model")));
    // A missing count is shown as 0, here and for the tokens.
    addPair(summary, key("run-steps"), key("Steps"),
            QString::number(run.number(key("stepCount")).value_or(0)));
    addPair(summary, key("run-tokens"), key("Tokens"),
            QString::number(run.number(key("tokensUsed")).value_or(0)));
    const QString text = run.text(key("summary"));
    if (!text.isEmpty()) {
        auto* shown = FormLook::plain(text);
        shown->setObjectName(key("run-summary"));
        shown->setWordWrap(true);
        summary->addWidget(shown);
    }

    const QStringList commands = m_view->commands();
    if (!commands.isEmpty()) {
        QBoxLayout* buttons = nullptr;
        QGroupBox* box = FormLook::section(key("Controls"), buttons);
        box->setObjectName(key("run-controls"));
        m_rows->addWidget(box);
        auto* line = new QHBoxLayout;
        for (const QString& command : commands) {
            auto* button =
                FormLook::button(key("continuous-") + command, ContinuousRunView::label(command));
            line->addWidget(button);
            // The command is captured by value because the list it comes from ends with redraw().
            // After tap(), a set confirm() means the command is held back and needs the question;
            // otherwise there is nothing more to do here.
            connect(button, &QPushButton::clicked, m_view, [this, command] {
                m_view->tap(command);
                if (m_view->confirm())
                    askFirst();
            });
        }
        line->addStretch(1);
        buttons->addLayout(line);
    }

    // Milestones come from the run record, while the steps below come from the view's detail
    // answer.
    const QList<Record> requirements = run.records(key("requirements"));
    if (!requirements.isEmpty()) {
        QBoxLayout* rows = nullptr;
        QGroupBox* box = FormLook::section(key("Milestones"), rows);
        box->setObjectName(key("run-milestones"));
        m_rows->addWidget(box);
        for (const Record& requirement : requirements)
            addPair(rows, key("run-milestone"), requirement.text(key("text")),
                    TextRules::capitalizedWords(requirement.text(key("status"))));
    }

    // Before a detail answer with steps has arrived the list is empty, and the box is left out.
    const QList<Record> steps = m_view->steps();
    if (!steps.isEmpty()) {
        QBoxLayout* rows = nullptr;
        QGroupBox* box = FormLook::section(key("Steps"), rows);
        box->setObjectName(key("run-steps-list"));
        m_rows->addWidget(box);
        for (const Record& step : steps) {
            auto* line = FormLook::plain(ContinuousRunView::stepLine(step));
            line->setObjectName(key("step-") + step.text(key("id")));
            rows->addWidget(line);
            const QString about = step.text(key("summary"));
            if (!about.isEmpty()) {
                auto* small = FormLook::caption(about);
                small->setWordWrap(true);
                rows->addWidget(small);
            }
        }
    }
}

void ContinuousRunViewWidget::askFirst()
{
    const Confirmation asked =
        confirmation(key("run-confirmation"), m_view->confirmTitle(), QString(),
                     m_view->confirmAction(), key("run-confirm"), this);
    // The lambdas hold the view itself and use it as context, so Qt drops the connections when the
    // view is destroyed.
    ContinuousRunView* view = m_view;
    connect(asked.action, &QPushButton::clicked, view, [view] { view->confirmed(); });
    // finished() also fires when the box is closed without the action button, so a held command
    // does not stay pending.
    connect(asked.box, &QMessageBox::finished, view, [view] { view->cancelConfirm(); });
    // open() returns at once; the choice arrives later through the two signals.
    asked.box->open();
}
