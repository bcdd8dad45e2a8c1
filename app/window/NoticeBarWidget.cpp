/*
 * Draws a bar with a flat bell button and a dismiss button from the notice held by the view.
 * Clicks go straight to the view and change nothing here; the bar follows when the view signals
 * noticeChanged.
 */
#include "app/window/NoticeBarWidget.h"

#include "app/kit/Symbol.h"
#include "app/window/ClientView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

NoticeBarWidget::NoticeBarWidget(ClientView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("notice-bar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* layout = new QHBoxLayout(this);
    m_open = new QPushButton(symbol(QStringLiteral("bell")), QString(), this);
    m_open->setObjectName(QStringLiteral("notice-open"));
    m_open->setFlat(true);
    auto* dismiss = new QToolButton(this);
    dismiss->setObjectName(QStringLiteral("notice-dismiss"));
    dismiss->setIcon(symbol(QStringLiteral("xmark")));
    dismiss->setText(QStringLiteral("Dismiss"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setToolButtonStyle(Qt::ToolButtonIconOnly);
    dismiss->setAutoRaise(true);
    layout->addWidget(m_open);
    layout->addStretch(1);
    layout->addWidget(dismiss);

    connect(m_open, &QPushButton::clicked, &view, &ClientView::openNotice);
    connect(dismiss, &QToolButton::clicked, &view, &ClientView::dismissNotice);
    connect(&view, &ClientView::noticeChanged, this, &NoticeBarWidget::redraw);
    // The signal tells only of later changes, so the present state is drawn once here.
    redraw();
}

void NoticeBarWidget::redraw()
{
    const std::optional<ChatNotice> notice = m_view.notice();
    // With no notice the button keeps its old sentence, unseen because the whole bar is hidden
    // below.
    if (notice)
        m_open->setText(notice->rawValue());
    setVisible(notice.has_value());
}
