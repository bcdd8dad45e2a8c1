#pragma once

#include "app/kit/DocumentText.h"

// The text of a fenced code block: plain, never wrapped, as wide as its longest line, with a
// caret that selects from the keyboard once it is clicked. Code that grows lays out and paints
// only the lines it changed.
class CodeText : public DocumentText
{
    Q_OBJECT

public:
    explicit CodeText(const QString& code, QWidget* parent = nullptr);

    void setCode(const QString& code);
    const QString& code() const { return m_code; }

private:
    QString m_code;
};
