#pragma once

#include <QToolButton>

// The arrow and title that open and close a group of rows. The title may be server text (a
// routine's name, a check's command): shown as written, cut with "…" to the button's width, and
// never widening its page. A screen reader hears a button that is expanded or collapsed.
class DisclosureButton : public QToolButton
{
    Q_OBJECT

public:
    DisclosureButton(const QString& objectName, const QString& title, bool open,
                     QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The title as drawn at the button's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
