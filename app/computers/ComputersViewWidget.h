#pragma once

#include "app/computers/ComputersView.h"

#include <QWidget>
#include <functional>

class QBoxLayout;

// The list "Computers": one row per connected computer, or the empty-state panel.
class ComputersViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const QString& id)>;

    ComputersViewWidget(ChatList& list, Open open, QWidget* parent = nullptr);

    ComputersView& view() const { return *m_view; }

private:
    void redraw();

    ComputersView* m_view;
    Open m_open;
    QWidget* m_empty;
    QBoxLayout* m_rows;
};
