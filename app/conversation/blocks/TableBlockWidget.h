#pragma once

#include "client/api/Record.h"

#include <QWidget>

class QGridLayout;
class QScrollArea;

// A header row, a divider and the rows, scrolling sideways when wider than the space; then the
// caption. Every row has as many cells as its own list.
class TableBlockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TableBlockWidget(const Record& block, QWidget* parent = nullptr);

    QGridLayout* grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QGridLayout* m_grid;
    QWidget* m_sheet;
    QScrollArea* m_scroll;
};
