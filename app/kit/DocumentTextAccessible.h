#pragma once

#include <QAccessibleWidget>

// What assistive tools are told of such text: static text whose name is the text as
// read, as they are told of a text label.
class DocumentTextAccessible : public QAccessibleWidget
{
public:
    explicit DocumentTextAccessible(QWidget* widget);

    QString text(QAccessible::Text kind) const override;
};
