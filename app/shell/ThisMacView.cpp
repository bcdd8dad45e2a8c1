#include "app/shell/ThisMacView.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"

#include <QLabel>
#include <QVBoxLayout>

ThisMacView::ThisMacView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbol(QStringLiteral("laptopcomputer")).pixmap(48, 48));
    layout->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("This Mac"), this);
    title->setFont(Look::scaled(font(), 1.8, QFont::Bold));
    layout->addWidget(title);
    auto* status = new QLabel(notHosting(), this);
    status->setObjectName(QStringLiteral("this-mac-status"));
    Look::makeSecondary(*status);
    layout->addWidget(status);
    layout->addStretch(1);
}

QString ThisMacView::notHosting()
{
    return QStringLiteral("This Mac is not hosting Voda work");
}
