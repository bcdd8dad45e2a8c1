/*
 * Declares the widget that shows an SshForm and passes a person's input on to it; the draft itself
 * lives in the form.
 */
#pragma once

#include "app/keys/SshForm.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The SSH connection form as drawn, inside its sheet.
class SshFormWidget : public QWidget
{
    Q_OBJECT

public:
    SshFormWidget(KeysRequest context, Record key, std::optional<Record> editing,
                  QList<Record> others, SshForm::Callback saved, QWidget* parent = nullptr);

    SshForm& form() const { return *m_form; }

private:
    void redraw();
    void askRemove();

    // Made in the constructor as a child of this widget, so it goes away with it.
    SshForm* m_form;
    QWidget* m_fields;
    QLineEdit* m_alias;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QComboBox* m_jump;
    QLineEdit* m_note;
    QPlainTextEdit* m_hostKeys;
    QPushButton* m_check;
    // Holds one caption for each checked key, emptied and refilled by redraw.
    QBoxLayout* m_checked;
    QPushButton* m_trust;
    QCheckBox* m_trustFirst;
};
