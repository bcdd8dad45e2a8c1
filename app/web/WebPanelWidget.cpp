/*
 * Draws a web panel and passes its buttons on. The first show opens the page; after that each
 * busy, problem or back signal from WebPanel leads to redraw(), which reads the whole state
 * afresh. Reload goes through the panel for a new sign-in, while Back acts on the view's own
 * history. Destruction ends the session.
 */
#include "app/web/WebPanelWidget.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/Problem.h"
#include "app/kit/Symbol.h"
#include "app/web/WebPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

WebPanelWidget::WebPanelWidget(Workspace& workspace, ServerPage page, QWidget* parent)
    : QWidget(parent), m_panel(new WebPanel(workspace, std::move(page), this)),
      m_back(new QToolButton(this)), m_host(new QLabel(this)), m_reload(new QToolButton(this)),
      m_done(new QPushButton(QStringLiteral("Done"), this)), m_progress(new QProgressBar(this)),
      m_problem(new Problem(this)), m_view(new QWebEngineView(this))
{
    setObjectName(QStringLiteral("web-panel"));
    setMinimumSize(760, 550);

    m_back->setObjectName(QStringLiteral("web-back"));
    m_back->setIcon(symbol(QStringLiteral("chevron.left")));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_reload->setObjectName(QStringLiteral("web-reload"));
    m_reload->setIcon(symbol(QStringLiteral("arrow.clockwise")));
    m_reload->setToolTip(QStringLiteral("Reload"));
    m_reload->setAccessibleName(QStringLiteral("Reload"));
    m_done->setObjectName(QStringLiteral("web-done"));
    m_host->setObjectName(QStringLiteral("web-host"));
    // Plain text keeps the label from reading the host as markup.
    m_host->setTextFormat(Qt::PlainText);
    m_host->setText(m_panel->host());
    QFont caption = m_host->font();
    // A 10-point font becomes 8.5 points.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_host->setFont(caption);
    auto* lock = new QLabel(this);
    showSymbol(*lock, QStringLiteral("lock"), 12);
    m_progress->setObjectName(QStringLiteral("web-progress"));
    // Equal limits of zero make the bar a moving busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_problem->setObjectName(QStringLiteral("web-problem"));
    m_view->setObjectName(QStringLiteral("web-page"));
    m_view->setPage(m_panel->webPage());

    auto* bar = new QHBoxLayout;
    bar->setSpacing(16);
    bar->addWidget(m_back);
    bar->addStretch(1);
    bar->addWidget(lock);
    bar->addWidget(m_host);
    bar->addStretch(1);
    bar->addWidget(m_reload);
    bar->addWidget(m_done);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* barBox = new QWidget(this);
    barBox->setLayout(bar);
    column->addWidget(barBox);
    column->addWidget(divider);
    auto* progressBox = new QWidget(this);
    auto* progressRow = new QVBoxLayout(progressBox);
    progressRow->setContentsMargins(8, 8, 8, 8);
    progressRow->addWidget(m_progress);
    column->addWidget(progressBox);
    column->addWidget(m_problem);
    column->addWidget(m_view, 1);

    connect(m_back, &QToolButton::clicked, m_view, &QWebEngineView::back);
    connect(m_reload, &QToolButton::clicked, m_panel, &WebPanel::reload);
    connect(m_done, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(m_panel, &WebPanel::busyChanged, this, &WebPanelWidget::redraw);
    connect(m_panel, &WebPanel::problemChanged, this, &WebPanelWidget::redraw);
    connect(m_panel, &WebPanel::backChanged, this, &WebPanelWidget::redraw);
    // The session starts out as loading, so this first call shows the progress row even before the
    // page is opened.
    redraw();
}

// Left to Qt, the children would go in the order they were added, the panel with its session and
// page before the view. Deleting the view by hand also takes it off the child list, so it is not
// deleted twice. Signals raised while the panel ends can still reach redraw(), which therefore
// must not use m_view.
WebPanelWidget::~WebPanelWidget()
{
    // The view lets go of the page before the session deletes it.
    delete m_view;
    m_panel->disappear();
}

void WebPanelWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A sheet that is hidden and shown again keeps its page instead of loading it anew.
    if (!std::exchange(m_appeared, true))
        m_panel->appear();
}

void WebPanelWidget::redraw()
{
    m_back->setEnabled(m_panel->back());
    // The layout made progressBox the bar's parent; hiding that box removes the margins around the
    // bar too.
    m_progress->parentWidget()->setVisible(m_panel->busy());
    m_problem->setText(m_panel->problem());
}
