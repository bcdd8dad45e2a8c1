#pragma once

#include "app/conversation/blocks/VisualView.h"
#include "client/api/Record.h"

#include <QList>
#include <QWidget>

class QBoxLayout;
class VisualBlocksWidget;

// Columns of blocks side by side when they fit the width, stacked when they do not.
class ColumnsBlockWidget : public QWidget
{
    Q_OBJECT

public:
    ColumnsBlockWidget(const Record& block, VisualView::Choose choose, QWidget* parent = nullptr);

    void setBlock(const Record& block);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    VisualView::Choose m_choose;
    QBoxLayout* m_row;
    QList<QWidget*> m_columns;
    QList<VisualBlocksWidget*> m_blocks;
};
