/*
 * Stacks the web link, pushed to the right by a stretch, above the tab's page.
 */
#include "app/settings/SettingsScreenWidget.h"

#include "app/web/WebFallbackWidget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsScreenWidget::SettingsScreenWidget(Workspace& workspace, ServerPage::Preference tab,
                                           QWidget* page, QWidget* parent)
    : QWidget(parent), m_tab(tab), m_page(page)
{
    setObjectName(QStringLiteral("settings-screen"));
    setWindowTitle(ServerPage::title(tab));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(new WebFallbackWidget(workspace, ServerPage::settings(tab)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bar);
    // Adding the page to the layout makes it a child of this widget, which then deletes it; the
    // stretch gives it the remaining height.
    column->addWidget(page, 1);
}
