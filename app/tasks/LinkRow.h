#pragma once

#include <QAbstractButton>

class QVBoxLayout;

// A list row that leads on when clicked: its lines stack in `lines()`, a chevron trails them.
class LinkRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LinkRow(QWidget* parent = nullptr);

    QVBoxLayout* lines() const { return m_lines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_lines;
};
