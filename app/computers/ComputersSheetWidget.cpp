/*
 * Joins the computers pages into one navigation stack, with the list as its root. A click on a row
 * passes an id to openComputer(), and that page's start button passes a folder to openStart();
 * each pushes a further page. The pages are built from the one request held here.
 */
#include "app/computers/ComputersSheetWidget.h"

#include "app/computers/ComputerViewWidget.h"
#include "app/computers/ComputersViewWidget.h"
#include "app/computers/StartVodaViewWidget.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ComputersSheetWidget::ComputersSheetWidget(ComputersRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_stack(new NavigationStack)
{
    setObjectName(QStringLiteral("computers"));
    auto* list = new ComputersViewWidget(m_request.chatList,
                                         [this](const QString& id) { openComputer(id); });
    m_stack->push(list, QStringLiteral("Computers"));

    auto* refresh =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("computers-refresh"));
    connect(refresh, &QPushButton::clicked, &list->view(), &ComputersView::startRefresh);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("computers-done"));
    connect(done, &QPushButton::clicked, this, [this] { m_request.done(std::nullopt); });
    // Needs the toolbar to carry a QHBoxLayout, as the cast gives null for any other kind of
    // layout.
    auto* toolbar = qobject_cast<QHBoxLayout*>(m_stack->toolbar()->layout());
    toolbar->addWidget(refresh);
    toolbar->addWidget(done);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
    resize(520, 560);
}

void ComputersSheetWidget::openComputer(const QString& id)
{
    auto* page = new ComputerViewWidget(m_request.chatList, m_request.openChat,
                                        m_request.controller, id, m_request.viewSessions,
                                        [this](const Record& folder) { openStart(folder); });
    m_stack->push(page, page->view().title());
    // The title follows the model, for instance turning to "Computer" when the computer leaves the
    // list. With the page as context the connection ends when the page is destroyed, so the lambda
    // can't run with a dead pointer.
    connect(&page->view(), &ComputerView::changed, page,
            [this, page] { m_stack->setTitle(page, page->view().title()); });
}

void ComputersSheetWidget::openStart(const Record& folder)
{
    auto* form = new StartVodaViewWidget(m_request, folder);
    m_stack->push(form, QStringLiteral("New Pi session"));
}
