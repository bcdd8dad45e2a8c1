#pragma once

#include "app/kit/DocumentText.h"

#include <optional>

// Plain text the person can select and copy, drawn like a label: wrapped at words and, for a
// word longer than a line, anywhere, as tall as its wrapped text, never wider than its page. Each
// paragraph reads in its own direction, and a line of ours holding a server's name in ours.
class SelectableText : public DocumentText
{
    Q_OBJECT

public:
    explicit SelectableText(const QString& text = {}, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    // As wide as its longest line up to sixty characters, once measured.
    mutable std::optional<int> m_hintWidth;
};
