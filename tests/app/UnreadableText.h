#pragma once

#include "app/kit/Contrast.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

// Every shown, enabled label and button under `root` whose text stands out from what it is drawn
// on by less than the readable ratio, each as "name "text": ratio". A label is drawn on its
// window's background, a raised button on its own face.
inline QStringList unreadableText(const QWidget& root)
{
    QStringList found;
    const auto check = [&found](const QWidget& widget, const QString& text,
                                QPalette::ColorRole role, QPalette::ColorRole ground) {
        if (text.isEmpty() || !widget.isVisible() || !widget.isEnabled())
            return;
        const QColor behind = ground == QPalette::Window
                                  ? widget.window()->palette().color(QPalette::Window)
                                  : widget.palette().color(ground);
        const double ratio = Contrast::ratio(widget.palette().color(role), behind);
        if (ratio < Contrast::readable)
            found.append(QStringLiteral("%1 \"%2\": %3")
                             .arg(widget.objectName(), text.left(40))
                             .arg(ratio, 0, 'f', 2));
    };
    for (const QLabel* label : root.findChildren<QLabel*>())
        check(*label, label->text(), label->foregroundRole(), QPalette::Window);
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        const auto* push = qobject_cast<const QPushButton*>(button);
        const auto* tool = qobject_cast<const QToolButton*>(button);
        const bool raised = (push && !push->isFlat()) || (tool && !tool->autoRaise());
        check(*button, button->text(), button->foregroundRole(),
              raised ? QPalette::Button : QPalette::Window);
    }
    return found;
}
