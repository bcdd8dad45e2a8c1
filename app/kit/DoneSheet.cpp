#include "app/kit/DoneSheet.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/SheetHost.h"

#include <QLayout>
#include <QPushButton>

// Puts `page` in a navigation stack, adds the button to the stack's toolbar and presents the stack
// as the sheet.
SheetHost* presentWithDone(QWidget* page, const QString& title, const QString& doneName,
                           QWidget* parent)
{
    auto* stack = new NavigationStack;
    stack->push(page, title);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(doneName);
    // With the stack as context, the connection ends when the stack is destroyed.
    QObject::connect(done, &QPushButton::clicked, stack, [stack] { leaveSheet(stack); });
    stack->toolbar()->layout()->addWidget(done);
    return SheetHost::present(stack, title, parent);
}
