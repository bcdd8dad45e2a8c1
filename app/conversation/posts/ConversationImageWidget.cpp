/*
 * Shows one photo as a stack of three pages (a busy bar, an "unavailable" row and the picture), of
 * which one is visible at a time. Showing and hiding the widget drives the image's loading, and
 * the image's changed signal comes back through redraw, which picks the page.
 */
#include "app/conversation/posts/ConversationImageWidget.h"

#include "app/conversation/attachments/ImagePreview.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStyle>

ConversationImageWidget::ConversationImageWidget(VudiAPI& api, QString source, QWidget* parent)
    : QWidget(parent), m_image(api, std::move(source))
{
    setObjectName(QStringLiteral("post-photo"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_progress = new QProgressBar;
    // An empty range, 0 to 0, turns the bar into a busy indicator with no percentage. Added first,
    // it is the stack's current page until redraw picks another.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    m_stack->addWidget(m_progress);

    m_unavailable = new QWidget;
    m_unavailable->setObjectName(QStringLiteral("image-unavailable"));
    auto* row = new QHBoxLayout(m_unavailable);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    showSymbol(*icon, QStringLiteral("photo"), side);
    row->addWidget(icon);
    auto* words = new QLabel(QStringLiteral("Image unavailable"));
    words->setObjectName(QStringLiteral("image-unavailable-text"));
    row->addWidget(words);
    row->addStretch();
    m_stack->addWidget(m_unavailable);

    m_preview = new ImagePreview;
    m_preview->setMaximumHeight(280);
    m_stack->addWidget(m_preview);

    connect(&m_image, &ConversationImage::changed, this, &ConversationImageWidget::redraw);
}

void ConversationImageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored; just the application's own show and hide calls start or stop loading.
    if (!event->spontaneous())
        m_image.appear();
}

void ConversationImageWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_image.disappear();
}

void ConversationImageWidget::redraw()
{
    // Bytes win over the failure flag. With neither, the page stays as it is.
    if (!m_image.data().isEmpty()) {
        m_preview->setData(m_image.data());
        m_stack->setCurrentWidget(m_preview);
    } else if (m_image.failed()) {
        m_stack->setCurrentWidget(m_unavailable);
    }
}
