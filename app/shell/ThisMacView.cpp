/*
 * Lays out an icon, a title and a status label from top to bottom, then keeps the label in step
 * with the controller, whose two change signals both lead to the same full rewrite of the text.
 * The controller is held by reference and must outlive the view.
 */
#include "app/shell/ThisMacView.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacSummary.h"

#include <QLabel>
#include <QVBoxLayout>

ThisMacView::ThisMacView(const ThisMac& mac, QWidget* parent) : QWidget(parent), m_mac(mac)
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
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("this-mac-status"));
    // Device names come from the server.
    m_status->setTextFormat(Qt::PlainText);
    Look::makeSecondary(*m_status);
    layout->addWidget(m_status);
    layout->addStretch(1);
    connect(&mac, &ThisMac::stateChanged, this, &ThisMacView::showStatus);
    connect(&mac, &ThisMac::statusChanged, this, &ThisMacView::showStatus);
    showStatus();
}

void ThisMacView::showStatus()
{
    // Each summary line gets its own row in the one label; an empty summary leaves it blank.
    m_status->setText(thisMacSummary(m_mac).join(QLatin1Char('\n')));
}
