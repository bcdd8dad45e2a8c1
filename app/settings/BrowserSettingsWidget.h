#pragma once

#include "app/settings/BrowserSettings.h"

#include <QWidget>

class QCheckBox;

// The "Browser storage" page as drawn: each switch shows the account's flag.
class BrowserSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BrowserSettingsWidget(SettingsRequest context, QWidget* parent = nullptr);

    BrowserSettings& settings() const { return *m_settings; }

private:
    void redraw();

    BrowserSettings* m_settings;
    QWidget* m_form;
    QList<QCheckBox*> m_switches;
};
