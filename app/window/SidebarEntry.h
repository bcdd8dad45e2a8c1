#pragma once

#include <QPushButton>

// One entry of the sidebar's shortcuts and projects: a flat button with its symbol and its text
// from the leading edge. The text may be server text (a project's name): it is shown as written
// ("&" is no shortcut) and cut with "…" to the room the entry has, beside what the entry shows at
// its trailing end (a count, a check mark), so that no name widens the sidebar. Its colours are
// the palette's, whenever it changes.
class SidebarEntry : public QPushButton
{
    Q_OBJECT

public:
    SidebarEntry(const QString& text, const QString& symbolName, const QString& name,
                 QWidget* parent);

    // Shown at the trailing end; the text leaves it room.
    void setTrailing(QWidget* widget);
    // The text as drawn at the entry's width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize sized(int textWidth) const;
    QRect iconRect() const;
    QRect textRect() const;

    QWidget* m_trailing = nullptr;
};
