#pragma once

#include <QPlainTextEdit>

// A field of several lines. In a form, Tab and Shift+Tab move on to the next control, as they do
// from a one-line field; where the text is a file's, Tab types a tab and Ctrl+Tab and
// Ctrl+Shift+Tab move on instead. Either way the keyboard can always leave it.
class MultiLineField : public QPlainTextEdit
{
    Q_OBJECT

public:
    enum class Tab
    {
        movesOn,
        typesTab,
    };

    explicit MultiLineField(QWidget* parent = nullptr, Tab tab = Tab::movesOn);
    explicit MultiLineField(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
