#pragma once

#include "app/kit/DocumentText.h"

// One run of a post's prose (see TextPieces): inline-markdown HTML, wrapped to the width it is
// given (a word longer than a line anywhere), its links followed through InlineMarkdown's gate. Its
// height always comes from its width.
class ProseText : public DocumentText
{
    Q_OBJECT

public:
    explicit ProseText(const QString& html, QWidget* parent = nullptr);

    // HTML made by InlineMarkdown's `html` or `paragraphs`.
    void setHtml(const QString& html);
    const QString& html() const { return m_html; }

private:
    QString m_html;
};
