#include "app/kit/GrowingField.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

void growWithText(QPlainTextEdit& field, int least, int most)
{
    QPlainTextEdit* grown = &field;
    const auto fit = [grown, least, most] {
        const int lines = std::clamp(grown->document()->lineCount(), least, most);
        // The frame, the document margins and a little room so no scroll bar shows.
        const int margins =
            int(grown->document()->documentMargin() * 2) + grown->frameWidth() * 2 + 6;
        grown->setFixedHeight(grown->fontMetrics().lineSpacing() * lines + margins);
    };
    QObject::connect(grown, &QPlainTextEdit::textChanged, grown, fit);
    fit();
}
