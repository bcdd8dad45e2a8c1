#include "app/kit/ScrollingPage.h"

#include <QScrollArea>
#include <QVBoxLayout>

QWidget* scrolling(QWidget* page)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page's own controls take the focus, and the area scrolls to each; the area itself is
    // no Tab stop a listener would meet without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    return scroll;
}

void fillWith(QWidget* owner, QWidget* content)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
}
