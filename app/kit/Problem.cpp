#include "app/kit/Problem.h"

#include "app/kit/AnswerThrough.h"
#include "app/kit/ProblemAccessible.h"
#include "app/kit/Tone.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

Problem::Problem(QWidget* parent) : QLabel(parent)
{
    answerThrough<Problem, ProblemAccessible>();
    setObjectName(QStringLiteral("problem"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTone(*this, Tone::failure);
    setVisible(false);
}

void Problem::setText(const std::optional<QString>& text)
{
    const bool wasHidden = isHidden();
    const bool appears = text && (wasHidden || *text != QLabel::text());
    QLabel::setText(text.value_or(QString()));
    setVisible(text.has_value());
    if (!appears)
        return;
    reveal();
    // A screen reader speaks an alert as it comes to show, which showing it has told already;
    // a new sentence on a line in sight is told the same way, once. The desktop's bridge drops
    // the alert event itself.
    if (!wasHidden && isVisible()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

QSize Problem::minimumSizeHint() const
{
    // A sentence holding a very long word is cut rather than widening the page.
    QSize least = QLabel::minimumSizeHint();
    least.setWidth(std::min(least.width(), fontMetrics().averageCharWidth() * 20));
    return least;
}

void Problem::reveal()
{
    // Once the page has laid out the line that just appeared.
    QTimer::singleShot(0, this, [shown = QPointer<Problem>(this)] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!shown || !shown->isVisible())
            return;
        for (QWidget* up = shown->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureWidgetVisible(shown);
                return;
            }
        }
    });
}
