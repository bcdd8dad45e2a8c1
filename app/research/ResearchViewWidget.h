#pragma once

#include "app/research/ResearchView.h"

#include <QWidget>
#include <functional>

class QBoxLayout;

// "Research" as drawn: the activity rows, then the notebook section, the notebook's read error,
// the queued tasks and the runs. It reloads while shown.
class ResearchViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const Record& run, bool connected)>;

    // `open` pushes a run's page; `connectNotebook` pushes the notebook connection settings.
    ResearchViewWidget(ResearchRequest context, Open open, std::function<void()> connectNotebook,
                       QWidget* toolbar = nullptr, QWidget* parent = nullptr);

    ResearchView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void addContent(const Record& answer);

    ResearchView* m_view;
    Open m_open;
    std::function<void()> m_connect;
    QWidget* m_waiting;
    QBoxLayout* m_rows;
};
