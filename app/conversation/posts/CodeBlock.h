#pragma once

#include "app/conversation/posts/RoundedPanel.h"

class CodeText;
class QScrollArea;

// One fenced code block of a post: monospaced, selectable, never wrapped; long lines scroll
// sideways.
class CodeBlock : public RoundedPanel
{
    Q_OBJECT

public:
    explicit CodeBlock(const QString& code, QWidget* parent = nullptr);

    // Shows other code in the same block, as a block streaming in grows.
    void setCode(const QString& code);

    CodeText* text() const { return m_text; }
    QScrollArea* scroller() const { return m_scroller; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int fittedHeight() const;

    QScrollArea* m_scroller;
    CodeText* m_text;
    bool m_fitQueued = false;
};
