#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/SheetHost.h"

#include <QPointer>
#include <QWidget>

class BoardView;
class QComboBox;
class QVBoxLayout;

// "Board": the project's agent work in columns, its filters, and the work item sheet.
class BoardViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BoardViewWidget(BoardRequest request, QWidget* parent = nullptr);

    BoardView& view() const { return *m_view; }
    // The work item sheet while it is shown.
    SheetHost* sheet() const { return m_sheet; }
    void openItem(const Record& item);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followWindow();
    void redraw();
    void addFilters();
    QWidget* card(const Record& item, bool inQueue);

    BoardView* m_view;
    QVBoxLayout* m_rows;
    QPointer<SheetHost> m_sheet;
    bool m_shown = false;
};
