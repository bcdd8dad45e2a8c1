#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QUrl;
class QWidget;

// Inline markdown (emphasis, strong, code spans, strikethrough, links) of agent text, as posts
// and visual blocks show it. Every character of the source is escaped before it becomes HTML,
// line breaks stay line breaks and block syntax (headings, lists, quotes, fences) is left as
// typed. Delimiters that do not pair up, and links that would not open, are shown as they are.
namespace InlineMarkdown {

QString html(const QString& text);

// The HTML of the text cut at the blank lines that no inline markup spans, each cut dropping
// the first of the blank line's breaks: joined with "<br>" the pieces are `html(text)`.
QStringList paragraphs(const QString& text);

// `paragraphs` again as a text grows at its end: the paragraphs before a cut that nothing added
// can change (no mark before it is left to pair) are kept rather than rendered again.
class Paragraphs
{
public:
    QStringList of(const QString& text);

private:
    // The text up to the first break of the blank line after the kept paragraphs.
    QString m_keptSource;
    QStringList m_kept;
};

// Whether a link of agent text may be opened: web and mail links only.
bool opens(const QUrl& url);

// A selectable, wrapping label of the text that keeps spaces as typed and opens its links
// through the desktop only when `opens` allows them.
QLabel* label(const QString& text, QWidget* parent = nullptr);
// Makes a label such a label, for HTML made by `html` or `paragraphs`.
void setUpLabel(QLabel& label);
// Shows HTML made by `html` or `paragraphs` in such a label.
void showHtml(QLabel& label, const QString& html);
// The rich text such a label shows for HTML made by `html` or `paragraphs`.
QString richText(const QString& html);
// Opens a link of agent text through the desktop when `opens` allows it.
void follow(const QString& target);

} // namespace InlineMarkdown
