#pragma once

#include <QAccessibleWidget>

// What assistive tools are told of a run of prose: static text whose name is the text as
// read, as they are told of a text label.
class ProseTextAccessible : public QAccessibleWidget
{
public:
    explicit ProseTextAccessible(QWidget* widget);

    // Makes every ProseText answer through this; once is enough.
    static void install();

    QString text(QAccessible::Text kind) const override;
};
