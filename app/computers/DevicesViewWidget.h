#pragma once

#include "app/computers/DevicesView.h"

#include <QWidget>
#include <functional>

class Problem;
class QBoxLayout;
class QLabel;

// "Your computers": the problem line, the rows, and the way to the project permissions.
class DevicesViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const Record& computer)>;

    DevicesViewWidget(std::shared_ptr<VudiAPI> api, Open open, std::function<void()> permissions,
                      QWidget* parent = nullptr);

    DevicesView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    DevicesView* m_view;
    Open m_open;
    Problem* m_problem;
    QLabel* m_loading;
    QLabel* m_empty;
    QBoxLayout* m_rows;
};
