/*
 * Draws one run's page from a ResearchRunView and turns its buttons into calls on that model or
 * into further pages. redraw() rebuilds the rows whenever the model emits changed() and asks it
 * again which facts and actions apply, so no button is updated on its own. The follow-up and
 * publishing pages go out through `m_push` with callbacks that lead back to the model, which then
 * signals if the run was read anew. A stop passes through a confirmation first.
 */
#include "app/research/ResearchRunViewWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormPage.h"
#include "app/kit/ScrollingPage.h"
#include "app/research/ResearchFollowUpWidget.h"
#include "app/research/ResearchLook.h"
#include "app/research/ResearchPublishWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ResearchRunViewWidget::ResearchRunViewWidget(ResearchRequest context, Record run, bool connected,
                                             std::function<void()> close,
                                             ResearchRunView::Changed changed, Push push,
                                             std::function<void()> pop, QWidget* parent)
    : QWidget(parent), m_view(new ResearchRunView(std::move(context), std::move(run), connected,
                                                  std::move(close), std::move(changed), this)),
      m_push(std::move(push)), m_pop(std::move(pop)), m_form(new QWidget)
{
    setObjectName(QStringLiteral("research-run"));
    QBoxLayout* column = nullptr;
    QWidget* page = formPage(m_view->activity(), m_form, column, FormHeight::fitted);
    // The rows have a layout of their own, so redraw() can clear them without touching the rest of
    // the form.
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rows);
    fillWith(this, page);
    connect(m_view, &ResearchRunView::changed, this, &ResearchRunViewWidget::redraw);
    // The first drawing is asked for directly, as the model has not signalled yet.
    redraw();
}

void ResearchRunViewWidget::redraw()
{
    // The form is disabled while the model is busy, which keeps a second stop from being asked for
    // during the first.
    m_form->setEnabled(!m_view->busy());
    // The widgets of the last drawing are dropped here, so none of them may be remembered between
    // redraws; the class keeps only the layout.
    ResearchLook::clear(m_rows);
    // A reference into the model is enough, since this method does not wait and the copy of the
    // run cannot change under it.
    const Record& run = m_view->run();

    // section() returns the box and sets this pointer to the layout for its rows; the sections
    // below work the same way.
    QBoxLayout* facts = nullptr;
    m_rows->addWidget(ResearchLook::section(QString(), facts));
    facts->addWidget(ResearchLook::labeled(QStringLiteral("State"), m_view->stateWord(),
                                           QStringLiteral("research-run-state")));
    facts->addWidget(ResearchLook::labeled(QStringLiteral("Started"), m_view->started()));
    if (const std::optional<QString> attempt = m_view->attempt())
        facts->addWidget(ResearchLook::labeled(QStringLiteral("Attempt"), *attempt,
                                               QStringLiteral("research-run-attempt")));
    const QString reason = run.text(QStringLiteral("reason"));
    if (!reason.isEmpty())
        facts->addWidget(ResearchLook::plain(reason));
    if (const std::optional<Record> project = m_view->project())
        facts->addWidget(ResearchLook::labeled(QStringLiteral("Project"),
                                               project->text(QStringLiteral("name")),
                                               QStringLiteral("research-run-project")));
    const QString published = m_view->published();
    if (!published.isEmpty())
        facts->addWidget(ResearchLook::labeled(QStringLiteral("Published"), published,
                                               QStringLiteral("research-run-published")));

    QBoxLayout* actions = nullptr;
    m_rows->addWidget(ResearchLook::section(QStringLiteral("Run"), actions));
    // The chat and the notebook link depend on the run's own fields and not on its outcome or the
    // connection, so they can also show for a run that is still going or was not accepted.
    if (m_view->opensChat()) {
        QPushButton* chat = ResearchLook::link(QStringLiteral("Open chat & files"),
                                               QStringLiteral("research-open-chat"),
                                               QStringLiteral("bubble.left.and.bubble.right"));
        // A button's "&" marks a shortcut; this one is text.
        chat->setText(QStringLiteral("Open chat && files"));
        connect(chat, &QPushButton::clicked, m_view, &ResearchRunView::openChat);
        actions->addWidget(chat);
    }
    if (const std::optional<QUrl> link = m_view->notebookLink()) {
        QPushButton* open =
            ResearchLook::link(QStringLiteral("Open in Vantry"),
                               QStringLiteral("research-open-task"), QStringLiteral("globe"));
        // The click comes after `link` has gone out of scope, so the lambda keeps its own copy of
        // the address.
        const QUrl target = *link;
        connect(open, &QPushButton::clicked, this,
                [this, target] { m_view->context().openUrl(target); });
        actions->addWidget(open);
    }
    if (m_view->offersFollowUp()) {
        QPushButton* follow = ResearchLook::link(QStringLiteral("Continue research"),
                                                 QStringLiteral("research-continue"));
        connect(follow, &QPushButton::clicked, this, &ResearchRunViewWidget::pushFollowUp);
        actions->addWidget(follow);
    }
    // After publishing, the run is read again; once the new copy lists published paths, this link
    // is gone and the "Published" row above appears.
    if (m_view->offersPublish()) {
        QPushButton* publish = ResearchLook::link(QStringLiteral("Publish files"),
                                                  QStringLiteral("research-publish"), QString());
        connect(publish, &QPushButton::clicked, this, &ResearchRunViewWidget::pushPublish);
        actions->addWidget(publish);
    }
    // This excludes the two links above, which need a connected notebook: an accepted run shows
    // either "Continue research" or this note.
    if (m_view->asksToConnect()) {
        QLabel* note = ResearchLook::caption(
            QStringLiteral("Connect your Vantry in Settings \u2192 Research to continue this "
                           "research or publish its files."));
        note->setObjectName(QStringLiteral("research-run-connect"));
        actions->addWidget(note);
    }

    // A stop that was sent does not remove this section by itself. It goes when a reload brings
    // the state "ended".
    if (m_view->canStop()) {
        QBoxLayout* stopRows = nullptr;
        m_rows->addWidget(ResearchLook::section(QString(), stopRows));
        QPushButton* stop =
            ResearchLook::destructive(QStringLiteral("Stop run"), QStringLiteral("research-stop"));
        connect(stop, &QPushButton::clicked, this, &ResearchRunViewWidget::askStop);
        stopRows->addWidget(stop, 0, Qt::AlignLeft);
        stopRows->addWidget(
            ResearchLook::caption(QStringLiteral("The workspace is kept; Vantry may try again.")));
    }
}

void ResearchRunViewWidget::askStop()
{
    const Confirmation asked = confirmation(
        QStringLiteral("research-stop-confirm"), QStringLiteral("Stop this research run?"),
        QStringLiteral("The workspace is kept. Vantry may queue another attempt "
                       "under the task's retry policy."),
        QStringLiteral("Stop run"), QStringLiteral("research-stop-confirmed"), this);
    // The stop starts only from the box's action button. With the model as receiver, Qt drops the
    // connection if the model is destroyed while the question is open.
    connect(asked.action, &QPushButton::clicked, m_view, &ResearchRunView::startStop);
    // open() returns at once instead of waiting for an answer, so the connection has to be made
    // before it.
    asked.box->open();
}

void ResearchRunViewWidget::pushFollowUp()
{
    // The callback can run after this page and its model are gone, so it holds a guarded pointer
    // to the model and captures no `this`; with the model gone it does nothing.
    const QPointer<ResearchRunView> view = m_view;
    auto* form = new ResearchFollowUpWidget(
        m_view->context().api, m_view->run(),
        [view]() -> QCoro::Task<void> {
            // The run page's own `changed`: the list reloads.
            if (view)
                co_await view->reloadList();
        },
        m_pop);
    m_push(form, QStringLiteral("Continue research"));
}

void ResearchRunViewWidget::pushPublish()
{
    const QPointer<ResearchRunView> view = m_view;
    // The link was drawn when the project was found, but the account's projects may have changed
    // before the click, so a missing one is handled again and gives an empty name.
    const std::optional<Record> project = m_view->project();
    auto* page = new ResearchPublishWidget(
        m_view->context().api, m_view->run(),
        project ? project->text(QStringLiteral("name")) : QString(),
        [view]() -> QCoro::Task<void> {
            // Publishing changes the run itself, so the whole run is read again, which also
            // reloads the list. A follow-up needs the list alone.
            if (view)
                co_await view->reload();
        },
        m_pop);
    m_push(page, QStringLiteral("Publish files"));
}
