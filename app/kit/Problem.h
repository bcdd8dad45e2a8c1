#pragma once

#include <QLabel>
#include <optional>

// The one-line red error text under a screen: the text as it stands, plain, never rich text.
// With no text it is hidden and takes no space; an empty text is still an (empty) line. A new
// problem is scrolled into view, so the person sees it wherever on the page they acted, and is
// announced to a screen reader as an alert.
class Problem : public QLabel
{
    Q_OBJECT

public:
    explicit Problem(QWidget* parent = nullptr);

    void setText(const std::optional<QString>& text);

    QSize minimumSizeHint() const override;

private:
    void reveal();
};
