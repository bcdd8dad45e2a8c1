/*
 * Hosts a NavigationStack whose first page is either the list of computers or the project
 * permissions. The pages do not know the stack: they get callbacks, and these lead back here to
 * push a computer's page or a permissions page over the current one.
 */
#include "app/computers/ComputerSettingsWidget.h"

#include "app/computers/DeviceDetailWidget.h"
#include "app/computers/DevicesViewWidget.h"
#include "app/computers/PermissionsViewWidget.h"
#include "app/kit/NavigationStack.h"

#include <QPointer>
#include <QVBoxLayout>

ComputerSettingsWidget::ComputerSettingsWidget(std::shared_ptr<VudiAPI> api, ChatList& list,
                                               Root root, QWidget* parent)
    : QWidget(parent), m_api(std::move(api)), m_list(list), m_stack(new NavigationStack)
{
    setObjectName(QStringLiteral("computer-settings"));
    if (root == Root::Computers)
        m_stack->push(new DevicesViewWidget(
                          m_api, [this](const Record& computer) { openComputer(computer); },
                          [this] { openPermissions(std::nullopt); }),
                      QStringLiteral("Your computers"));
    else
        m_stack->push(new PermissionsViewWidget(m_api, m_list, std::nullopt),
                      QStringLiteral("Project permissions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
}

void ComputerSettingsWidget::openComputer(const Record& computer)
{
    // The page's callback may be called when the stack is already gone. The QPointer turns null
    // then, and going back does nothing.
    const QPointer<NavigationStack> stack = m_stack;
    auto* page = new DeviceDetailWidget(
        m_api, m_list, computer,
        [stack] {
            if (stack)
                stack->back();
        },
        [this](const QString& folder) { openPermissions(folder); });
    m_stack->push(page, page->detail().title());
    // The title given to push is only the one known at that moment, so it is set again whenever
    // the detail changes. With the page as context, the connection ends when the page is deleted.
    connect(&page->detail(), &DeviceDetail::changed, page,
            [this, page] { m_stack->setTitle(page, page->detail().title()); });
}

// No folder means the permissions opened from the list of computers; a computer's page passes the
// folder it is about.
void ComputerSettingsWidget::openPermissions(std::optional<QString> folder)
{
    m_stack->push(new PermissionsViewWidget(m_api, m_list, std::move(folder)),
                  QStringLiteral("Project permissions"));
}
