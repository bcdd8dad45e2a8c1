/*
 * Declares a form widget that keeps no values of its own: an McpForm holds the draft, and the
 * pointers here are the controls that show it.
 */
#pragma once

#include "app/keys/McpForm.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SelectableText;

// The MCP connection form as drawn, inside its sheet.
class McpFormWidget : public QWidget
{
    Q_OBJECT

public:
    McpFormWidget(KeysRequest context, std::optional<Record> editing, McpForm::Saved saved,
                  QWidget* parent = nullptr);

    // Set once in the constructor, so callers get the same form throughout.
    McpForm& form() const { return *m_form; }

private:
    void redraw();

    McpForm* m_form;
    // Holds the inputs, so that redraw can disable them together.
    QWidget* m_fields;
    QLineEdit* m_name;
    QLineEdit* m_url;
    QComboBox* m_transport;
    QComboBox* m_auth;
    QLineEdit* m_token;
    QGroupBox* m_oauth;
    QLineEdit* m_clientId;
    QLineEdit* m_clientSecret;
    QLineEdit* m_scope;
    // Filled once in the constructor; redraw leaves it alone.
    SelectableText* m_callback;
    QPlainTextEdit* m_headers;
    QLabel* m_warning;
    QCheckBox* m_allowLan;
};
