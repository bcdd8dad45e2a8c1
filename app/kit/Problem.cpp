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
    const bool appears = text && (isHidden() || *text != QLabel::text());
    QLabel::setText(text.value_or(QString()));
    setVisible(text.has_value());
    if (!appears)
        return;
    reveal();
    // Spoken once as it appears; the same sentence set again is not.
    if (!text->isEmpty()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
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
