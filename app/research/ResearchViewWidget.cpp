/*
 * Draws the research page from a ResearchView it owns and passes clicks on to the callbacks it was
 * given. Each changed() signal leads to redraw(), which empties m_rows and builds the content
 * again from the stored answer, so no widget inside m_rows may be kept from one redraw to the
 * next. Being shown starts the view's reload loop and being hidden stops it. The waiting bar and
 * the refresh button stand outside m_rows and survive the rebuilding.
 */
#include "app/research/ResearchViewWidget.h"

#include "app/kit/FormPage.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/research/ResearchLook.h"
#include "client/actions/ResearchAction.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QProgressBar* spinner()
{
    auto* bar = new QProgressBar;
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    return bar;
}

} // namespace

ResearchViewWidget::ResearchViewWidget(ResearchRequest context, Open open,
                                       std::function<void()> connectNotebook, QWidget* toolbar,
                                       QWidget* parent)
    : QWidget(parent), m_view(new ResearchView(std::move(context), this)), m_open(std::move(open)),
      m_connect(std::move(connectNotebook)), m_waiting(spinner())
{
    setObjectName(QStringLiteral("research"));
    auto* form = new QWidget;
    QBoxLayout* column = nullptr;
    // formPage() sets column, which the lines below fill, so it has to run before them.
    QWidget* page = formPage(m_view->activity(), form, column, FormHeight::fitted);
    m_waiting->setObjectName(QStringLiteral("research-waiting"));
    column->addWidget(m_waiting);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rows);

    auto* refresh =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("research-refresh"));
    connect(refresh, &QPushButton::clicked, m_view, &ResearchView::reload);
    // The button joins the toolbar only if that has a layout to take it. Otherwise it goes to
    // index 0 of the page's own column, above the waiting bar and the rows.
    if (toolbar && toolbar->layout())
        toolbar->layout()->addWidget(refresh);
    else
        column->insertWidget(0, refresh, 0, Qt::AlignRight);
    fillWith(this, page);
    connect(m_view, &ResearchView::changed, this, &ResearchViewWidget::redraw);
    // Sets the first state of the waiting bar without a signal from the view. It needs m_rows, so
    // it comes after the layout is built.
    redraw();
}

void ResearchViewWidget::showEvent(QShowEvent* event)
{
    // The loop begins with a load, so a page that is shown again asks for a fresh answer at once
    // while the old one is still drawn.
    QWidget::showEvent(event);
    m_view->startReloading();
}

void ResearchViewWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_view->stopReloading();
}

void ResearchViewWidget::redraw()
{
    const std::optional<Record>& data = m_view->data();
    // The bar fills the gap where there is neither an answer nor a load under way. With an answer
    // stored it stays hidden, also during later loads.
    m_waiting->setVisible(!data && !m_view->busy());
    ResearchLook::clear(m_rows);
    if (data)
        addContent(*data);
}

// Adds the sections from top to bottom, so the order of the calls is the order on the page.
// ResearchLook::section() returns the box to add and sets the layout pointer passed to it, which
// is why the pointers start as null and are used only after that call.
void ResearchViewWidget::addContent(const Record& answer)
{
    QBoxLayout* notebook = nullptr;
    m_rows->addWidget(ResearchLook::section(QStringLiteral("Your Vantry"), notebook));
    QLabel* state = ResearchLook::plain(ResearchView::notebookText(answer));
    state->setObjectName(QStringLiteral("research-notebook"));
    notebook->addWidget(state);
    if (const std::optional<QUrl> link = ResearchView::notebookLink(answer)) {
        QPushButton* open =
            ResearchLook::link(QStringLiteral("Open Vantry"),
                               QStringLiteral("research-open-vantry"), QStringLiteral("globe"));
        // The click comes after this function has returned, so the lambda holds its own copy of
        // the address.
        const QUrl target = *link;
        connect(open, &QPushButton::clicked, this,
                [this, target] { m_view->context().openUrl(target); });
        notebook->addWidget(open);
    }
    // This button and the link above exclude each other: the link needs connected to be set, this
    // one needs it unset. A notebook used through the server shows neither.
    if (ResearchView::offersConnect(answer)) {
        QPushButton* connectNotebook = ResearchLook::link(
            QStringLiteral("Connect your Vantry"), QStringLiteral("research-connect"), QString());
        connect(connectNotebook, &QPushButton::clicked, this, [this] { m_connect(); });
        notebook->addWidget(connectNotebook);
    }
    notebook->addWidget(ResearchLook::caption(
        QStringLiteral("Research runs until done and keeps its files. Review a result in Vantry, "
                       "then continue the topic or publish chosen files to a linked project.")));

    const QString error = ResearchView::readError(answer);
    if (!error.isEmpty()) {
        QLabel* line = ResearchLook::red(error);
        line->setObjectName(QStringLiteral("research-error"));
        m_rows->addWidget(line);
    }

    const QList<Record> waiting = ResearchView::queued(answer);
    // Without queued tasks the whole box is left out, while the Runs section below is drawn even
    // when empty and then says so.
    if (!waiting.isEmpty()) {
        QBoxLayout* tasks = nullptr;
        QGroupBox* box = ResearchLook::section(QStringLiteral("Queued in Vantry"), tasks);
        box->setObjectName(QStringLiteral("research-queued"));
        for (const Record& task : waiting)
            tasks->addWidget(ResearchLook::labeled(task.text(QStringLiteral("title")),
                                                   task.text(QStringLiteral("project_slug"))));
        m_rows->addWidget(box);
    }

    QBoxLayout* runs = nullptr;
    m_rows->addWidget(ResearchLook::section(QStringLiteral("Runs"), runs));
    const QList<Record> listed = answer.records(QStringLiteral("runs"));
    if (listed.isEmpty()) {
        QLabel* empty = ResearchLook::secondary(ResearchView::emptyRuns(answer));
        empty->setObjectName(QStringLiteral("research-no-runs"));
        runs->addWidget(empty);
    }
    // Read once and copied into the rows' click handlers, so a click passes the flag of the same
    // answer that drew the row.
    const bool connected = answer.flag(QStringLiteral("connected"));
    for (const Record& run : listed) {
        QBoxLayout* lines = nullptr;
        // The run's id makes the object name unique per run: id "42" gives "research-run-42".
        QPushButton* row = RowLook::rowButton(
            QStringLiteral("research-run-") + run.text(QStringLiteral("id")), lines);
        // Server text stays plain and leaves the clicks to the row.
        for (QLabel* line : {ResearchLook::plain(run.text(QStringLiteral("title"))),
                             RowLook::secondary(ResearchView::runLine(run))}) {
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            lines->addWidget(line);
        }
        // The run is captured by value because the list it comes from is local to this function
        // and gone by the time of the click.
        connect(row, &QPushButton::clicked, this,
                [this, run, connected] { m_open(run, connected); });
        runs->addWidget(row);
    }
}
