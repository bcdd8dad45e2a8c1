/*
 * Declares the widget that ties the form's controls to an ApiKeyForm, which it owns as a child.
 */
#pragma once

#include "app/keys/ApiKeyForm.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The new-key form as drawn, inside its sheet; a verified creation shows the secret instead.
class ApiKeyFormWidget : public QWidget
{
    Q_OBJECT

public:
    ApiKeyFormWidget(KeysRequest context, QList<Record> models, ApiKeyForm::Callback finished,
                     QWidget* parent = nullptr);

    ApiKeyForm& form() const { return *m_form; }

private:
    void redraw();
    void showSecret();

    // Must stay declared before m_form: it is copied from the constructor's argument, which
    // m_form's initializer then moves from.
    KeysRequest m_context;
    ApiKeyForm* m_form;
    QStackedWidget* m_stack;
    QWidget* m_fields;
    QLineEdit* m_name;
    QLineEdit* m_cap;
    QComboBox* m_expiry;
    QCheckBox* m_all;
    QBoxLayout* m_models;
    QPushButton* m_cancel;
    QPushButton* m_create;
    // Never reset, so the secret's page is added at most once.
    bool m_secretShown = false;
};
