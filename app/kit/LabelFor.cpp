/*
 * Names a control through a buddy link or, for text holding "&", through a copy that does not
 * follow later changes of the label.
 */
#include "app/kit/LabelFor.h"

#include <QLabel>

void labelFor(QLabel& label, QWidget& control)
{
    if (label.text().contains(QLatin1Char('&')))
        control.setAccessibleName(label.text());
    else
        label.setBuddy(&control);
}
