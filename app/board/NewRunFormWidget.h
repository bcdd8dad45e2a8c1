#pragma once

#include <QWidget>

class NewRunForm;

// The "New run" sheet; takes the form it draws.
class NewRunFormWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NewRunFormWidget(NewRunForm* form, QWidget* parent = nullptr);

    NewRunForm& form() const { return *m_form; }

private:
    NewRunForm* m_form;
};
