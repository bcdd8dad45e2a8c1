/*
 * Shows the last page pushed under a title bar. m_titles and the widgets in m_pages match index by
 * index, so push() and back() change both before calling redraw() for the bar and retitle() for
 * the sheet around it. The button and Escape both go through leave(), which asks PageHold first,
 * while code calling back() directly skips that question.
 */
#include "app/kit/NavigationStack.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/Look.h"
#include "app/kit/PageHold.h"
#include "app/kit/PageTitle.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

NavigationStack::NavigationStack(QWidget* parent)
    : QWidget(parent), m_pages(new QStackedWidget), m_back(new QPushButton),
      // A page's title may be a name from the server: one line, cut with "…".
      m_title(new ClampedLabel(1)), m_toolbar(new QWidget)
{
    m_back->setObjectName(QStringLiteral("navigation-back"));
    m_back->setText(QStringLiteral("Back"));
    m_back->setIcon(symbol(QStringLiteral("chevron.left")));
    Look::makeBorderless(*m_back);
    connect(m_back, &QPushButton::clicked, this, &NavigationStack::leave);
    m_title->setObjectName(QStringLiteral("navigation-title"));
    m_title->setFont(Look::scaled(m_title->font(), 1.15, QFont::DemiBold));
    auto* toolbarRow = new QHBoxLayout(m_toolbar);
    toolbarRow->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_toolbar);
    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(m_pages, 1);
    redraw();
}

void NavigationStack::push(QWidget* page, const QString& title)
{
    // The first page covers no other, so no focus is noted for it. Three pages thus have two
    // entries, one for each step back() allows.
    if (!m_titles.isEmpty())
        m_focused.leave();
    m_titles.append(title);
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    redraw();
    retitle();
}

void NavigationStack::back()
{
    if (m_titles.size() < 2)
        return;
    QWidget* leaving = m_pages->widget(m_pages->count() - 1);
    m_titles.removeLast();
    // The page below becomes current before the top one is removed, so the stacked widget does not
    // choose the next page itself.
    m_pages->setCurrentIndex(m_pages->count() - 2);
    m_pages->removeWidget(leaving);
    // Deleted later, since the call may come from a signal of a widget on that very page.
    leaving->deleteLater();
    redraw();
    retitle();
    // Comes last, when the page that had the focus is current again and can take it.
    m_focused.comeBack(*this);
}

void NavigationStack::setTitle(QWidget* page, const QString& title)
{
    const int index = m_pages->indexOf(page);
    if (index < 0)
        return;
    m_titles[index] = title;
    redraw();
    retitle();
}

QWidget* NavigationStack::top() const
{
    return m_pages->currentWidget();
}

QEvent::Type NavigationStack::escapeEvent()
{
    // Registered on the first call and kept, so that sender and receiver compare the same number.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool NavigationStack::event(QEvent* event)
{
    if (event->type() == PageHold::changedEvent()) {
        redraw();
        return true;
    }
    if (event->type() == escapeEvent()) {
        // With only the root page there is nothing to leave, and the event is not accepted here.
        if (depth() < 2)
            return false;
        // Accepted even when leave() then refuses because the page is held: Escape must not close
        // the sheet over a held page.
        event->accept();
        leave();
        return true;
    }
    return QWidget::event(event);
}

void NavigationStack::leave()
{
    if (!PageHold::holds(top()))
        back();
}

void NavigationStack::redraw()
{
    m_back->setVisible(m_titles.size() > 1);
    // The constructor gets here before any page exists, so PageHold::holds() is then asked about a
    // null page.
    m_back->setEnabled(!PageHold::holds(top()));
    m_toolbar->setVisible(m_titles.size() <= 1);
    m_title->setText(topTitle());
}

QString NavigationStack::topTitle() const
{
    return m_titles.isEmpty() ? QString() : m_titles.last();
}

void NavigationStack::retitle()
{
    // The page on top names the sheet the stack is shown in.
    PageTitle::set(*this, topTitle());
}
