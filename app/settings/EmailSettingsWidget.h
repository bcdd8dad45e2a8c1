#pragma once

#include "app/settings/EmailSettings.h"

#include <QWidget>

class QBoxLayout;

// The "Email notifications" page as drawn; it loads when made and again on the refresh key.
class EmailSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EmailSettingsWidget(SettingsRequest context, QWidget* parent = nullptr);

    EmailSettings& settings() const { return *m_settings; }

private:
    void redraw();

    EmailSettings* m_settings;
    QWidget* m_form;
    QBoxLayout* m_content = nullptr;
};
