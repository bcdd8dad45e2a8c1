#pragma once

#include "client/documents/ServerPage.h"

#include <QWidget>

class Workspace;

// One tab of the account settings shown natively: the tab's page under an "Open on web" for
// the same tab of the server's settings page. It keeps nothing of its own; the page does its
// own loading and saving, and starts afresh each time the screen is made.
class SettingsScreenWidget : public QWidget
{
    Q_OBJECT

public:
    // Takes `page`, the tab's page.
    SettingsScreenWidget(Workspace& workspace, ServerPage::Preference tab, QWidget* page,
                         QWidget* parent = nullptr);

    ServerPage::Preference tab() const { return m_tab; }
    QWidget* page() const { return m_page; }

private:
    ServerPage::Preference m_tab;
    QWidget* m_page;
};
