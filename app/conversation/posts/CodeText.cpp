#include "app/conversation/posts/CodeText.h"

#include <QTextCursor>
#include <utility>

CodeText::CodeText(const QString& code, QWidget* parent)
    : DocumentText(Wrapping::none, true, parent)
{
    setObjectName(QStringLiteral("post-code-text"));
    setFocusPolicy(Qt::ClickFocus);
    setCode(code);
}

void CodeText::setCode(const QString& code)
{
    const QString before = std::exchange(m_code, code);
    change([&before, &code](QTextDocument& document) -> std::optional<int> {
        if (before == code && !document.isEmpty())
            return std::nullopt;
        // A carriage return and line feed make one break in the document, not two positions.
        if (before.contains(QLatin1Char('\r')) || code.contains(QLatin1Char('\r'))) {
            document.setPlainText(code);
            return 0;
        }
        // Only what follows the text the two share is replaced: the lines before keep their
        // layout. A line break is one position in the document as in the text.
        qsizetype same = 0;
        while (same < before.size() && same < code.size() && before.at(same) == code.at(same))
            ++same;
        QTextCursor edit(&document);
        edit.setPosition(int(same));
        edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        edit.insertText(code.mid(same));
        return int(same);
    });
}
