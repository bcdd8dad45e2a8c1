/*
 * Joins the list, detail and editor pages in one navigation stack and wires them through
 * callbacks: a row opened in the list pushes a detail page, and both the list and the detail page
 * can push the editor. Pages over the root go through push(), which is also told the page
 * underneath so that it can refresh that one later. The closing callbacks hold the stack weakly
 * and do nothing once it is gone.
 */
#include "app/automations/AutomationsSheetWidget.h"

#include "app/automations/AutomationDetailWidget.h"
#include "app/automations/AutomationEditorWidget.h"
#include "app/automations/AutomationsViewWidget.h"
#include "app/kit/NavigationStack.h"

#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>
#include <memory>

// The initialisers rely on the member order in the class: m_stack stands before m_list because the
// list takes the stack's toolbar, and m_api before both because the list shares it. The callbacks
// read m_list only when they run, after it has been set.
AutomationsSheetWidget::AutomationsSheetWidget(std::shared_ptr<VudiAPI> api,
                                               const ChatList& chatList,
                                               std::function<Record()> account, Clock& clock,
                                               QWidget* parent)
    : QWidget(parent), m_api(std::move(api)), m_chatList(chatList), m_account(std::move(account)),
      m_clock(clock), m_stack(new NavigationStack),
      m_list(new AutomationsViewWidget(
          m_api, m_chatList, [this](const Record& automation) { openAutomation(automation); },
          [this](const QList<Record>& chats) { openEditor(std::nullopt, chats, m_list); },
          m_stack->toolbar()))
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
    // The edit callback must name a page that is still being constructed, so it shares a holder
    // that is filled right afterwards. The holder reads null once the page is gone, and push()
    // then makes no reload connection.
    auto shown = std::make_shared<QPointer<AutomationDetailWidget>>();
    auto* page = new AutomationDetailWidget(
        m_api, m_chatList, automation,
        [stack] {
            if (stack)
                stack->back();
        },
        [this, shown](const Record& job) { openEditor(job, {}, *shown); });
    *shown = page;
    push(page, automation.text(QStringLiteral("name")), m_list);
    connect(&page->detail(), &AutomationDetail::changed, page, [this, page] {
        m_stack->setTitle(page, page->detail().current().text(QStringLiteral("name")));
    });
}

QWidget* AutomationsSheetWidget::openEditor(std::optional<Record> job, const QList<Record>& chats,
                                            QWidget* below)
{
    const QPointer<NavigationStack> stack = m_stack;
    auto* editor = new AutomationEditorWidget(
        m_api, m_account, m_clock, QTimeZone::systemTimeZone(), std::move(job), chats, [stack] {
            if (stack)
                stack->back();
        });
    push(editor, editor->editor().title(), below);
    return editor;
}

void AutomationsSheetWidget::push(QWidget* page, const QString& title, QWidget* below)
{
    m_stack->push(page, title);
    if (!below)
        return;
    // The page below is older, so while the sheet itself is torn down it goes first and takes
    // this connection with it.
    connect(page, &QObject::destroyed, below, [this, below] {
        if (below == m_list)
            m_list->view().reload();
        else if (auto* detail = qobject_cast<AutomationDetailWidget*>(below))
            detail->detail().reload();
    });
}
