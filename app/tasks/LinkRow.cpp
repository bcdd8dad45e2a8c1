#include "app/tasks/LinkRow.h"

#include "app/kit/ButtonAccessible.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

LinkRow::LinkRow(QWidget* parent) : QAbstractButton(parent), m_lines(new QVBoxLayout)
{
    // A button's roles are Button and ButtonText, and labels inside take their text colour from
    // the background role they inherit: secondary and tinted lines would draw as button text.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ButtonAccessible::expose(*this, ButtonAccessible::Kind::row);
    // A button's policy would make its preferred width, long names and all, its least width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_lines->setSpacing(4);
    m_lines->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addLayout(m_lines, 1);
    auto* chevron = new QLabel;
    showSymbol(*chevron, QStringLiteral("chevron.right"), 12);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

QSize LinkRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize LinkRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void LinkRow::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !hasFocus() && !isDown())
        return;
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(isDown() ? 60 : 30);
    painter.fillRect(rect(), fill);
}
