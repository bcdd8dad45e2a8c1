#pragma once

#include "app/keys/ApiKeySettings.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
#include "app/kit/SheetHost.h"

// The personal API keys page as drawn, with the new-key sheet and a rotated key's secret sheet.
class ApiKeySettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ApiKeySettingsWidget(KeysRequest context, QWidget* parent = nullptr);

    ApiKeySettings& settings() const { return *m_settings; }

private:
    void redraw();
    QWidget* keyRow(const Record& key);
    void ask(const Record& key, ApiKeySettings::Action action);
    void openCreate();
    void showSecret();

    ApiKeySettings* m_settings;
    QWidget* m_form;
    QBoxLayout* m_content;
    QPointer<SheetHost> m_secretSheet;
};
