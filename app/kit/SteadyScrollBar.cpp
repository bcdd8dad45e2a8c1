#include "app/kit/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{}

SteadyScrollBar::Settling::Settling(SteadyScrollBar& bar) : m_bar(bar)
{
    ++m_bar.m_settling;
}

SteadyScrollBar::Settling::~Settling()
{
    if (--m_bar.m_settling == 0 && std::exchange(m_bar.m_changedWhileSettling, false))
        m_bar.showChange(SliderValueChange);
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderOrientationChange) {
        QScrollBar::sliderChange(change);
    } else if (m_settling > 0) {
        m_changedWhileSettling = true;
    } else {
        showChange(change);
    }
}

void SteadyScrollBar::showChange(SliderChange change)
{
    const Look now = look();
    if (m_painted && *m_painted == now)
        return;
    // The groove looks the same all along: when only the handle moved, and not under the
    // pointer, its old and new places (with the edges a style draws around a handle) are all
    // that look otherwise. A whole bar painted again fills the groove's gradient on several
    // threads, which costs more than the rest of a frame.
    if (m_painted && m_painted->atMinimum == now.atMinimum &&
        m_painted->atMaximum == now.atMaximum && !isSliderDown() &&
        repeatAction() == SliderNoAction) {
        const QRect moved = m_painted->handle.united(now.handle);
        const int edge = orientation() == Qt::Vertical ? width() : height();
        update(orientation() == Qt::Vertical ? moved.adjusted(0, -edge, 0, edge)
                                             : moved.adjusted(-edge, 0, edge, 0));
        return;
    }
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}
