#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QWidget>

class QGridLayout;

// A grid of figures with as many columns as fit, each at least 120 wide.
class StatsBlockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StatsBlockWidget(const Record& block, QWidget* parent = nullptr);

    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QGridLayout* m_grid;
    QList<QWidget*> m_items;
    int m_columns = 0;
};
