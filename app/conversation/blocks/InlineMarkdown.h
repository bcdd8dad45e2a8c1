#pragma once

#include <QString>

class QLabel;
class QTextDocument;
class QWidget;

// Markdown with inline syntax only: emphasis, strong, code spans, strikethrough and links are
// styled, while headings, lists, quotes and the like show as typed and line breaks stay.
void setInlineMarkdown(QTextDocument& document, const QString& text);

// A selectable, wrapping label of such text.
QLabel* markdownLabel(const QString& text, QWidget* parent = nullptr);
