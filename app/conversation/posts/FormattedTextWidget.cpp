#include "app/conversation/posts/FormattedTextWidget.h"

#include "app/conversation/posts/CodeBlock.h"
#include "app/conversation/posts/ProseRuns.h"
#include "app/kit/Tone.h"

QWidget* FormattedTextWidget::widget(const TextPieces::Piece& piece, bool red)
{
    QWidget* made = nullptr;
    // Prose of one run is drawn as runs too, so that a second run joins it rather than a new
    // widget taking its place.
    if (piece.code)
        made = new CodeBlock(piece.texts.value(0));
    else
        made = new ProseRuns(piece.texts);
    if (red)
        setTone(*made, Tone::failure);
    return made;
}

bool FormattedTextWidget::update(QWidget& widget, const TextPieces::Piece& piece)
{
    if (piece.code) {
        auto* block = qobject_cast<CodeBlock*>(&widget);
        if (!block)
            return false;
        block->setCode(piece.texts.value(0));
    } else {
        auto* runs = qobject_cast<ProseRuns*>(&widget);
        if (!runs)
            return false;
        runs->setRuns(piece.texts);
    }
    return true;
}
