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
    if (--m_bar.m_settling == 0 && std::exchange(m_bar.m_changedWhileSettling, false) &&
        m_bar.showsAnotherLook())
        m_bar.QScrollBar::sliderChange(SliderValueChange);
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderOrientationChange) {
        if (m_settling > 0) {
            m_changedWhileSettling = true;
            return;
        }
        if (!showsAnotherLook())
            return;
    }
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}

bool SteadyScrollBar::showsAnotherLook() const
{
    return !m_painted || *m_painted != look();
}

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}
