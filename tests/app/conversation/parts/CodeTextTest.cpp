#include "app/conversation/posts/CodeText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace CodeTextTestLocal {

namespace {

// A code block's text as it was drawn before: a selectable plain-text label.
void setUpAsCode(QWidget& widget)
{
    widget.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    widget.setContentsMargins(12, 12, 12, 12);
}

void key(QWidget& widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

// As code streams in line by line, and when it is replaced, the text is as high and as wide as
// the selectable label it used to be drawn in, and pixel for pixel the same.
TEST(CodeTextTest, DrawsWhatAPlainTextLabelDrawsAsItGrows)
{
    CodeText text{QString()};
    setUpAsCode(text);
    const QStringList steps{QStringLiteral("ls -la"), QStringLiteral("ls -la\nmake all"),
                            QStringLiteral("ls -la\nmake all\n\tcc -o x x.c   # a long line"),
                            QStringLiteral("echo \"€ and ✓\"\r\nls"), QString()};
    for (const QString& code : steps) {
        text.setCode(code);
        QLabel label(code);
        label.setTextFormat(Qt::PlainText);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setUpAsCode(label);
        ASSERT_EQ(text.sizeHint(), label.sizeHint()) << code.toStdString();
        text.resize(text.sizeHint());
        label.resize(label.sizeHint());
        ASSERT_EQ(text.grab().toImage(), label.grab().toImage()) << code.toStdString();
        EXPECT_EQ(text.plainText(),
                  QString(code).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

TEST(CodeTextTest, TheCaretSelectsFromTheKeyboard)
{
    CodeText text(QStringLiteral("make all\nmake check"));
    text.show();
    key(text, Qt::Key_Right, Qt::ShiftModifier);
    key(text, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(text.selectedText(), QStringLiteral("ma"));
    key(text, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(text.selectedText(), QStringLiteral("make all"));
    key(text, Qt::Key_Down);
    key(text, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_GE(text.selectedText().size(), 7);
    EXPECT_TRUE(QStringLiteral("make check").startsWith(text.selectedText()));
}

} // namespace CodeTextTestLocal
