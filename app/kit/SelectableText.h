#pragma once

#include <QFont>
#include <QTextEdit>
#include <optional>

// Plain text the person can select and copy, drawn like a label: wrapped at words and, for a
// word longer than a line, anywhere, as tall as its wrapped text, never wider than its page. Each
// paragraph reads in its own direction.
class SelectableText : public QTextEdit
{
    Q_OBJECT

public:
    explicit SelectableText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    struct Measured
    {
        int width;
        QString text;
        QFont font;
        int height;
    };
    mutable std::optional<Measured> m_measured;
};
