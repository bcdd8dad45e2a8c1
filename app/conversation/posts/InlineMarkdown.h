#pragma once

#include <QString>

class QLabel;
class QUrl;

// Inline markdown (emphasis, strong, code spans, strikethrough, links) as rich text for a label.
// Every character of the source is escaped before it becomes HTML, line breaks stay line breaks
// and block syntax (headings, lists, quotes) is left as typed. Delimiters that do not pair up
// are shown as they are.
namespace InlineMarkdown {

QString html(const QString& text);

// Whether a link of a post may be opened: web and mail links only.
bool opens(const QUrl& url);

// Lets the label's links open through the desktop only when `opens` allows them.
void guardLinks(QLabel& label);

} // namespace InlineMarkdown
