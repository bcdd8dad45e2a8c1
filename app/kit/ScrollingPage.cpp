#include "app/kit/ScrollingPage.h"

#include <QScrollArea>
#include <QVBoxLayout>

QWidget* scrolling(QWidget* page)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

void fillWith(QWidget* owner, QWidget* content)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
}
