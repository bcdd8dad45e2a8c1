#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QWidget>

class QGridLayout;

// A grid of figures with as many columns as fit, each at least 120 wide. Its height at a width is
// that of the columns it has at that width, so that it is measured as it is laid out.
class StatsBlockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StatsBlockWidget(const Record& block, QWidget* parent = nullptr);

    int columns() const { return m_columns; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static int columnsAt(int width);
    void arrange(int columns);

    // The grid is its body's, not its own: a widget's own layout would be asked for its height
    // at a width with the columns it has now.
    QWidget* m_body;
    QGridLayout* m_grid;
    QList<QWidget*> m_items;
    int m_columns = 0;
};
