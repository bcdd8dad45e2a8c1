#pragma once

#include "app/keys/GitKeySettings.h"

#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The Git keys page as drawn; a key's row opens its page on the same stack.
class GitKeySettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GitKeySettingsWidget(KeysRequest context, QWidget* parent = nullptr);

    GitKeySettings& settings() const { return *m_settings; }
    QWidget* current() const;

private:
    void redraw();
    void open(const Record& key);

    GitKeySettings* m_settings;
    QStackedWidget* m_stack;
    QWidget* m_form;
    QBoxLayout* m_rows;
    QLineEdit* m_name;
    QComboBox* m_project;
    QPushButton* m_create;
};
