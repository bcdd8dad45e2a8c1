#include "app/automations/AutomationsSheetWidget.h"

#include "app/automations/AutomationDetailWidget.h"
#include "app/automations/AutomationsViewWidget.h"
#include "app/kit/NavigationStack.h"

#include <QPointer>
#include <QVBoxLayout>

AutomationsSheetWidget::AutomationsSheetWidget(std::shared_ptr<VudiAPI> api,
                                               const ChatList& chatList,
                                               std::function<void()> openOnWeb, QWidget* parent)
    : QWidget(parent), m_api(std::move(api)), m_chatList(chatList),
      m_openOnWeb(std::move(openOnWeb)), m_stack(new NavigationStack),
      m_list(new AutomationsViewWidget(
          m_api, m_chatList, [this](const Record& automation) { openAutomation(automation); },
          [this](const QList<Record>&) { m_openOnWeb(); }, m_stack->toolbar()))
{
    setObjectName(QStringLiteral("automations-sheet"));
    m_stack->push(m_list, QStringLiteral("Automations"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
}

void AutomationsSheetWidget::openAutomation(const Record& automation)
{
    const QPointer<NavigationStack> stack = m_stack;
    auto* page = new AutomationDetailWidget(
        m_api, m_chatList, automation,
        [stack] {
            if (stack)
                stack->back();
        },
        [this](const Record&) { m_openOnWeb(); });
    push(page, automation.text(QStringLiteral("name")));
    connect(&page->detail(), &AutomationDetail::changed, page, [this, page] {
        m_stack->setTitle(page, page->detail().current().text(QStringLiteral("name")));
    });
}

void AutomationsSheetWidget::push(QWidget* page, const QString& title)
{
    m_stack->push(page, title);
    connect(page, &QObject::destroyed, m_list, [this] {
        if (m_stack->depth() == 1)
            m_list->view().reload();
    });
}
