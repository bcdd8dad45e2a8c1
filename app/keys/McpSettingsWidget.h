#pragma once

#include "app/keys/McpSettings.h"

#include <QWidget>

class QBoxLayout;
class QStackedWidget;

// The MCP connections page as drawn; a row opens the connection's page on the same stack.
class McpSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit McpSettingsWidget(KeysRequest context, QWidget* parent = nullptr);

    McpSettings& settings() const { return *m_settings; }
    QWidget* current() const;

private:
    void redraw();
    void open(const Record& connection);
    void openAdd();

    McpSettings* m_settings;
    QStackedWidget* m_stack;
    QBoxLayout* m_rows;
};
